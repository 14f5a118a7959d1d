#include "fuzz_decoder.h"
#include "output/codecs/heif.h"

using namespace output::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // x265 takes long to start for every picture: only small pictures are written again.
    return FuzzDecoder(
        data, size, [](ByteView bytes) { return ReadHeif(bytes); },
        [](const imageops::TImageBuffer& image) {
            if (image.Width() * image.Height() <= 4096) WriteHeic(image, {});
        });
}
