#include "fuzz_decoder.h"
#include "output/codecs/jpeg_xl.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fastest effort: the writer's own code sees the picture, the encoder spends little.
    output::TIOParams fast;
    fast.JXL_EFFORT = 1;
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadJpegXl(bytes); },
        [&](const imageops::TImageBuffer& image) { WriteJpegXl(image, fast); });
}
