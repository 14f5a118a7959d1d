/*
 * Feeds any bytes to the WebP reader, and writes an accepted picture of at most 65536 pixels back
 * with default options.
 */
#include "fuzz_decoder.h"
#include "output/codecs/webp.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadWebp(bytes); },
        [](const imageops::TImageBuffer& image) { WriteWebp(image, {}); });
}
