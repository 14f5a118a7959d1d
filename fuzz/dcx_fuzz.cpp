/*
 * Feeds any bytes to the DCX reader, and writes an accepted picture of at most 65536 pixels back
 * as DCX with fixed PCX options.
 */
#include "fuzz_decoder.h"
#include "output/codecs/dcx.h"
#include "output/codecs/pcx.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadDcx(bytes); },
        [](const imageops::TImageBuffer& image) {
            WriteDcx(image, PcxWriteOptions{8, 1, true});
        });
}
