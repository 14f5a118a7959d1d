#include "fuzz_decoder.h"
#include "output/codecs/ico.h"

using namespace output::codecs;

// The first byte chooses the icon or the cursor reader, so one corpus serves both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool cursor = data[0] & 1;
    return FuzzDecoder(
        data + 1, size - 1, [cursor](ByteView bytes) { return cursor ? ReadCur(bytes) : ReadIco(bytes); },
        [](const imageops::TImageBuffer& image) { WriteIco(image, {}); });
}
