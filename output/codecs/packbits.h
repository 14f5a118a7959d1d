#pragma once

#include <cstdint>
#include <span>

#include "output/codecs/codec_types.h"

namespace output::codecs {

// PackBits (Photoshop rows, PDF and PostScript RunLengthDecode without the end marker):
// header n 0..127 copies n + 1 bytes, 129..255 repeats the next byte 257 - n times, 128 is
// skipped. Appends the packed data to out.
void PackBits(std::span<const std::uint8_t> data, Bytes& out);

// Unpacks exactly out.size() bytes; false when the data runs out first or a run overflows.
bool UnpackBits(ByteView packed, std::span<std::uint8_t> out);

}  // namespace output::codecs
