/*
 * Writes bilevel pictures with WriteWbmp, reads them back with ReadWbmp, checks header bytes and
 * file size, lets ImageMagick read the output when it is installed, and feeds the reader hand-made
 * broken headers.
 */
#include "codec_test_util.h"
#include "output/codecs/wbmp.h"

using namespace codec_test;
using output::codecs::ReadWbmp;
using output::codecs::WriteWbmp;

TEST(WbmpCodec, HeaderAndRoundTrip) {
    const TImageBuffer source = Bilevel(200, 3);
    const Bytes file = WriteWbmp(source, {});
    // Type 0, fixed header 0, width 200 as the multi-byte integer 0x81 0x48, height 3.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{0, 0, 0x81, 0x48, 3}));
    // Eight pixels go in a byte, so a 200-pixel row takes 25 bytes, and three rows follow the
    // 5-byte header.
    EXPECT_EQ(file.size(), 5u + 25 * 3);
    EXPECT_TRUE(SameImage(ReadWbmp(View(file)).image, source));
    // A colour image is thresholded at grey 128.
    TImageBuffer colour = Solid(2, 1, TRGB{0, 0, 0});
    colour.RgbLine(0)[1] = TRGB{200, 200, 200};
    // Black at x 0 gives bit 0 and grey 200 at x 1 gives bit 1; the first pixel is the top bit, so
    // the last byte is 0x40.
    EXPECT_EQ(WriteWbmp(colour, {}).back(), 0x40);
}

TEST(WbmpCodec, ImageMagickReadsIt) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    const TImageBuffer source = Bilevel(37, 23);
    WriteBytes(dir / "x.wbmp", WriteWbmp(source, {}));
    EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.wbmp", "wbmp"), Rgb(source)));
}

TEST(WbmpCodec, BrokenFilesAreRefused) {
    ExpectRobust(
        WriteWbmp(Bilevel(13, 5), {}), [](ByteView b) { return ReadWbmp(b); }, 8);
    struct Case {
        Bytes bytes;
        std::string reason;
    };
    // In the fourth case each of 0x8F 0xFF 0x7F reads as 262143, for width and for height, and a
    // single pixel byte follows.
    for (const Case& c :
         {Case{{1, 0, 1, 1, 0}, "type"}, Case{{0, 0, 0, 1}, "Invalid image size"},
          Case{{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1}, "number"},
          Case{{0, 0, 0x8F, 0xFF, 0x7F, 0x8F, 0xFF, 0x7F, 0}, "truncated"}, Case{{0, 0x80, 0x80}, "truncated"}}) {
        ExpectRefused([&] { ReadWbmp(View(c.bytes)); }, c.reason);
    }
}
