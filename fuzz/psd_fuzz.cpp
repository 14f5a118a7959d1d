/*
 * Feeds any bytes to the PSD reader, and writes an accepted picture of at most 65536 pixels back
 * with default options.
 */
#include "fuzz_decoder.h"
#include "output/codecs/psd.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadPsd(bytes); },
        [](const imageops::TImageBuffer& image) { WritePsd(image, {}); });
}
