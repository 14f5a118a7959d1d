/*
 * Tests the PSD codec by writing RGB composites and reading them back, by decoding hand-built
 * uncompressed files in grey 16-bit, CMYK, indexed and bitmap modes, and by checking that
 * malformed headers and PackBits data are refused. RawPsd builds those files: a 26-byte header,
 * then the colour-mode data length and bytes, then zero-length resources and layer sections,
 * compression 0, and finally the planes as given.
 */
#include "codec_test_util.h"
#include "output/codecs/psd.h"

using namespace codec_test;
using output::codecs::ReadPsd;
using output::codecs::WritePsd;

namespace {

// A raw (uncompressed) composite: header, empty sections, then the planes as given.
Bytes RawPsd(int channels, int width, int height, int depth, int mode, const Bytes& colourData, const Bytes& planes) {
    // The signature, version 1 and six reserved zero bytes come first, then zeros that the patches
    // below fill: channels at 12, height at 14, width at 18, depth at 22 and mode at 24, which
    // makes 26 bytes in all.
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PatchU16BE(b, 12, channels);
    PatchU32BE(b, 14, height);
    PatchU32BE(b, 18, width);
    PatchU16BE(b, 22, depth);
    PatchU16BE(b, 24, mode);
    // The length field is appended as zeros and patched afterwards, so it sits at offset 26, right
    // after the header.
    b.insert(b.end(), {0, 0, 0, 0});
    PatchU32BE(b, 26, static_cast<std::uint32_t>(colourData.size()));
    b.insert(b.end(), colourData.begin(), colourData.end());
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // resources, layers, compression 0
    b.insert(b.end(), planes.begin(), planes.end());
    return b;
}

}  // namespace

TEST(PsdCodec, RgbRoundTripsWithAndWithoutAlpha) {
    const TImageBuffer source = Gradient(300, 7);  // rows longer than one PackBits packet
    Bytes file = WritePsd(source, {});
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "8BPS");
    // Fields are big-endian, so each two-byte field's value sits in its second byte: channels at
    // 12-13, depth at 22-23 and mode at 24-25.
    EXPECT_EQ(file[13], 3);  // channels
    EXPECT_EQ(file[23], 8);  // depth
    EXPECT_EQ(file[25], 3);  // RGB
    // The compression field at 38-39 follows three four-byte lengths at 26, 30 and 34, so this
    // check also requires the writer to leave colour data, resources and layers empty.
    EXPECT_EQ(file[39], 1);  // PackBits
    DecodedImage back = ReadPsd(View(file));
    EXPECT_TRUE(SameImage(back.image, source));
    EXPECT_FALSE(back.image.HasAlphaChannel());

    TImageBuffer withAlpha = FewColours(20, 5);
    // Row 3's alpha ramps from 0 to 96 in steps of 12. It is not uniform, so a writer that dropped
    // or flattened alpha would fail the comparison.
    for (int x = 0; x < 20; ++x) withAlpha.GetAlphaChannel().ScanLine(3)[x] = static_cast<std::uint8_t>(x * 12);
    file = WritePsd(withAlpha, {});
    EXPECT_EQ(file[13], 4);
    back = ReadPsd(View(file));
    EXPECT_TRUE(SameImage(back.image, withAlpha));
    ASSERT_TRUE(back.image.HasAlphaChannel());

    // A bilevel image is written as RGB.
    const TImageBuffer bilevel = Bilevel(9, 3);
    // The result is compared with the RGB conversion, because the written mode is RGB and the file
    // does not come back as bilevel.
    EXPECT_TRUE(SameImage(ReadPsd(View(WritePsd(bilevel, {}))).image, Rgb(bilevel)));
}

TEST(PsdCodec, ReadsGreySixteenBitCmykIndexedAndBitmapModes) {
    // Grey 16-bit, 2 x 1: 0xFFFF and 0x8000.
    DecodedImage d = ReadPsd(View(RawPsd(1, 2, 1, 16, 1, {}, {0xFF, 0xFF, 0x80, 0x00})));
    // 0xFFFF reads as 255 and 0x8000 as 128: 16-bit samples are reduced to 8 bits.
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{255, 255, 255}));
    EXPECT_EQ(d.image.RgbLine(0)[1], (TRGB{128, 128, 128}));
    // CMYK stores 255 for no ink: cyan 100 % (stored 0) with no black gives red 0.
    d = ReadPsd(View(RawPsd(4, 1, 1, 8, 4, {}, {0, 255, 255, 255})));
    // TRGB braces list blue, green, red. The expected pixel is therefore red 0 with full green and
    // blue.
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{255, 255, 0}));
    // Indexed: index 2 of a planar 768-byte palette.
    Bytes palette(768);
    // The planar palette holds 256 reds, then 256 greens, then 256 blues, so index 2 gets red 11,
    // green 22 and blue 33.
    palette[2] = 11, palette[256 + 2] = 22, palette[512 + 2] = 33;
    d = ReadPsd(View(RawPsd(1, 1, 1, 8, 2, palette, {2})));
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{33, 22, 11}));
    // Bitmap: 1 = black; gives a bilevel image.
    d = ReadPsd(View(RawPsd(1, 3, 1, 1, 0, {}, {0x40})));
    ASSERT_EQ(d.image.PixelFormat(), TPixelFormat::pf1g);
    // Bitmap 0x40 is bits 010, with pixel 1 black. The bilevel result 0xA0 is bits 101, so in pf1g
    // a 1 bit means white.
    EXPECT_EQ(d.image.ScanLine(0)[0], 0xA0);
}

TEST(PsdCodec, ImageMagickReadsIt) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    const TImageBuffer source = Gradient(37, 23);
    WriteBytes(dir / "x.psd", WritePsd(source, {}));
    EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.psd"), source));
}

TEST(PsdCodec, BrokenFilesAreRefusedOrDecodedSafely) {
    ExpectRobust(
        WritePsd(FewColours(9, 4), {}), [](ByteView b) { return ReadPsd(b); }, 60);
    ExpectRobust(
        RawPsd(3, 2, 2, 8, 3, {}, Bytes(12, 7)), [](ByteView b) { return ReadPsd(b); }, 50);
    struct Case {
        Bytes file;
        std::string reason;
    };
    // A width of 30001 is refused as a size while 30000 by 30000 gets past the size check and
    // fails only as truncated. The other cases are two channels in RGB mode, depth 32, mode 9, and
    // a 10-byte palette where indexed mode needs 768.
    for (const Case& c : {Case{RawPsd(3, 30001, 1, 8, 3, {}, {}), "Invalid image size"},
                          Case{RawPsd(3, 0, 1, 8, 3, {}, {}), "Invalid image size"},
                          Case{RawPsd(3, 30000, 30000, 8, 3, {}, Bytes(10)), "truncated"},
                          Case{RawPsd(2, 1, 1, 8, 3, {}, {1, 2}), "channel count"},
                          Case{RawPsd(1, 1, 1, 32, 1, {}, {1, 2, 3, 4}), "depth"},
                          Case{RawPsd(3, 1, 1, 8, 9, {}, {1, 2, 3}), "colour mode"},
                          Case{RawPsd(1, 1, 1, 8, 2, Bytes(10), {1}), "palette"}}) {
        ExpectRefused([&] { ReadPsd(View(c.file)); }, c.reason);
    }
    // A PackBits row that claims more bytes than the row holds.
    Bytes file = WritePsd(Solid(4, 1, TRGB{1, 2, 3}), {});
    Bytes rle = file;
    // A 4-by-1 solid image has 4-byte planes. A PackBits header of 0x81 repeats its byte 128
    // times, overrunning the row.
    rle[rle.size() - 2] = 0x80 + 1;  // repeat 128 times
    ExpectRefused([&] { ReadPsd(View(rle)); }, "run-length");
    Bytes counts = file;
    // Offset 40 is the first row's byte count, right after the compression field. A count of 60000
    // runs far past the end of the file.
    PatchU16BE(counts, 40, 60000);
    ExpectRefused([&] { ReadPsd(View(counts)); }, "truncated");
}
