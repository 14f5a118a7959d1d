#include "fuzz_decoder.h"
#include "output/codecs/avif.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // AV1 encoding takes long even at the fastest speed: only small pictures are written again.
    output::TIOParams fast;
    fast.AVIF_SPEED = 10;
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadAvif(bytes); },
        [&](const imageops::TImageBuffer& image) {
            if (image.Width() * image.Height() <= 4096) WriteAvif(image, fast);
        });
}
