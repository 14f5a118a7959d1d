#include "fuzz_decoder.h"
#include "output/codecs/bmp.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadBmp(bytes); },
        [](const imageops::TImageBuffer& image) {
            WriteBmp(image, {8, 1, true});
        });
}
