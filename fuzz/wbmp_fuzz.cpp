/*
 * Feeds any bytes to the WBMP reader, and writes an accepted picture of at most 65536 pixels back
 * with default options.
 */
#include "fuzz_decoder.h"
#include "output/codecs/wbmp.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadWbmp(bytes); },
        [](const imageops::TImageBuffer& image) { WriteWbmp(image, {}); });
}
