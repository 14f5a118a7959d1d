#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/image_buffer.h"
#include "output/codecs/codec_types.h"

// Runs one decoder on the input; a DecodeError is a proper refusal, anything else (another
// exception, a sanitizer report, a hang) is a finding. What decodes is written again with
// `encode` when it is small, so the writers see the odd sizes and alpha planes that the readers
// produce without the palette reduction of large images slowing every run.
template <class Decode, class Encode>
int FuzzDecoder(const std::uint8_t* data, std::size_t size, Decode decode, Encode encode) {
    // Run-length formats can describe a large image in a few bytes: keep each run small.
    static const bool limited = (imageops::SetPixelLimit(std::int64_t{1} << 20), true);
    (void)limited;
    output::codecs::DecodedImage decoded;
    try {
        decoded = decode(output::codecs::ByteView(data, size));
    } catch (const output::codecs::DecodeError&) {
        return 0;
    }
    if (std::int64_t{decoded.image.Width()} * decoded.image.Height() > 65536) return 0;
    try {
        encode(decoded.image);
    } catch (const output::codecs::DecodeError&) {
    }
    return 0;
}
