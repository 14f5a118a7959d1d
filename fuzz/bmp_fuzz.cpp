/*
 * Feeds any bytes to the BMP reader, and writes an accepted picture of at most 65536 pixels back
 * as BMP.
 */
#include "fuzz_decoder.h"
#include "output/codecs/bmp.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadBmp(bytes); },
        [](const imageops::TImageBuffer& image) {
            // The rewrite uses one 8-bit sample per pixel with run-length compression.
            output::TIOParams params;
            params.BITSPERSAMPLE = 8;
            params.SAMPLESPERPIXEL = 1;
            params.BMP_COMPRESSION = output::TRunLength::RLE;
            WriteBmp(image, params);
        });
}
