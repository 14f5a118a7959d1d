/*
 * Feeds any bytes to the Netpbm reader, and writes an accepted picture of at most 65536 pixels
 * back as Netpbm.
 */
#include "fuzz_decoder.h"
#include "output/codecs/netpbm.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadNetpbm(bytes); },
        [](const imageops::TImageBuffer& image) {
            output::TIOParams params;
            // The rewrite asks for 16 bits per sample, whatever the input held.
            params.BITSPERSAMPLE = 16;
            WriteNetpbm(image, params);
        });
}
