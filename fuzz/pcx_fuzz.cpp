/*
 * Feeds any bytes to the PCX reader, and writes an accepted picture of at most 65536 pixels back
 * as PCX.
 */
#include "fuzz_decoder.h"
#include "output/codecs/pcx.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadPcx(bytes); },
        [](const imageops::TImageBuffer& image) {
            output::TIOParams params;
            // The rewrite asks for 4 bits and one sample per pixel.
            params.BITSPERSAMPLE = 4;
            params.SAMPLESPERPIXEL = 1;
            WritePcx(image, params);
        });
}
