/*
 * Tests the TGA codec by round-tripping every supported bits-and-samples combination with and
 * without RLE, by checking the ID field and the extension area and footer where the name,
 * descriptor and background colour go, by decoding hand-built files with other origins, 16-bit
 * pixels, grey and colour maps, and by checking that bad headers and short streams are refused.
 * Tga builds those files from an 18-byte little-endian header followed by the given bytes. kDepths
 * drives the round-trip, ImageMagick and robustness tests alike.
 */
#include "codec_test_util.h"
#include "output/codecs/tga.h"

using namespace codec_test;
using output::codecs::ReadTga;
using output::codecs::WriteTga;

namespace {

struct DepthCase {
    // Examples: 1 bit with one sample is written as grey type 3 at 8 bits per pixel, and 4 or 8
    // bits with one sample as colour-mapped type 1 with 8-bit indices. Three samples give
    // true-colour type 2 at 24 bits and four samples give it at 32 bits.
    int bits, samples, type, pixelDepth;  // type without the RLE flag
};
const DepthCase kDepths[] = {{1, 1, 3, 8}, {4, 1, 1, 8}, {8, 1, 1, 8}, {8, 3, 2, 24}, {8, 4, 2, 32}};

TImageBuffer SourceFor(const DepthCase& c, int width, int height) {
    // The 1-bit cases need a two-colour source, while the others use a picture with few colours,
    // so a colour map can hold it.
    return c.bits == 1 ? Bilevel(width, height) : FewColours(width, height);
}

output::TIOParams Options(int bits, int samples, bool rle) {
    output::TIOParams o;
    o.BITSPERSAMPLE = bits;
    o.SAMPLESPERPIXEL = samples;
    o.TGA_COMPRESSED = rle;
    return o;
}

// A bare TGA: 18-byte header then the given bytes.
Bytes Tga(int type, int width, int height, int depth, int descriptor, std::initializer_list<std::uint8_t> rest,
          int mapLength = 0, int mapEntry = 0, int mapFirst = 0) {
    // ID length 0, colour-map type, image type, then map first index at 3, map length at 5, entry
    // bits at 7, zero origin at 8-11, width at 12, height at 14, pixel depth at 16 and descriptor
    // at 17.
    Bytes b = {0,
               static_cast<std::uint8_t>(mapLength ? 1 : 0),
               static_cast<std::uint8_t>(type),
               0,
               0,
               0,
               0,
               static_cast<std::uint8_t>(mapEntry),
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               static_cast<std::uint8_t>(depth),
               static_cast<std::uint8_t>(descriptor)};
    PatchU16LE(b, 3, mapFirst);
    PatchU16LE(b, 5, mapLength);
    PatchU16LE(b, 12, width);
    PatchU16LE(b, 14, height);
    b.insert(b.end(), rest);
    return b;
}

}  // namespace

TEST(TgaCodec, EveryDepthRoundTripsExactly) {
    for (const DepthCase& c : kDepths) {
        for (bool rle : {true, false}) {
            const TImageBuffer source = SourceFor(c, 37, 23);
            const Bytes file = WriteTga(source, Options(c.bits, c.samples, rle));
            // RLE adds 8 to the image type; for example, true colour 2 becomes 10.
            EXPECT_EQ(file[2], c.type + (rle ? 8 : 0)) << c.bits << 'x' << c.samples;
            EXPECT_EQ(file[16], c.pixelDepth);
            const DecodedImage back = ReadTga(View(file));
            // Every depth is compared with the source's RGB form, since the reader returns RGB
            // even for grey or indexed files.
            EXPECT_TRUE(SameImage(back.image, Rgb(source))) << c.bits << 'x' << c.samples << " rle " << rle;
        }
    }
    TImageBuffer withAlpha = FewColours(9, 4);
    for (int x = 0; x < 9; ++x) withAlpha.GetAlphaChannel().ScanLine(2)[x] = static_cast<std::uint8_t>(x * 20);
    const DecodedImage back = ReadTga(View(WriteTga(withAlpha, Options(8, 4, true))));
    ASSERT_TRUE(back.image.HasAlphaChannel());
    EXPECT_TRUE(SameImage(*back.image.AlphaChannel(), *withAlpha.AlphaChannel()));
}

TEST(TgaCodec, NameDescriptorAndBackgroundAreStored) {
    output::TIOParams o = Options(8, 3, true);
    o.TGA_IMAGENAME = "Harbour at dusk";
    o.TGA_DESCRIPTOR = std::string(85, 'd');
    o.TGA_BACKGROUND = imageops::RGBToColor(10, 20, 30);
    const Bytes file = WriteTga(FewColours(4, 4), o);
    // Byte 0 is the ID length, and the name follows straight after the 18-byte header.
    ASSERT_EQ(file[0], o.TGA_IMAGENAME.size());
    EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 18 + file[0]), o.TGA_IMAGENAME);
    EXPECT_EQ(std::string(file.end() - 18, file.end()), std::string("TRUEVISION-XFILE.\0", 18));
    // The 26-byte footer opens with the extension area's offset, read here little-endian from its
    // low three bytes.
    const std::size_t extension =
        file[file.size() - 26] | (file[file.size() - 25] << 8) | (file[file.size() - 24] << 16);
    // The extension area opens with its own size, 495.
    ASSERT_EQ(file[extension] | (file[extension + 1] << 8), 495);
    EXPECT_EQ(std::string(file.begin() + extension + 43, file.begin() + extension + 43 + 80), std::string(80, 'd'));
    EXPECT_EQ(std::string(file.begin() + extension + 43 + 81, file.begin() + extension + 43 + 86), "ddddd");
    EXPECT_EQ(file[extension + 470], 30);  // key colour B, G, R, A
    EXPECT_EQ(file[extension + 471], 20);
    EXPECT_EQ(file[extension + 472], 10);
    // Nothing lies between the extension area and the footer.
    EXPECT_EQ(file.size(), extension + 495 + 26);
}

TEST(TgaCodec, ReadsOriginsSixteenBitsGreyAndColourMaps) {
    // 2 x 2 true colour 16-bit (5-5-5), bottom-left origin: first stored row is the bottom one.
    const Bytes bottomUp = Tga(2, 2, 2, 16, 0, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F});
    DecodedImage d = ReadTga(View(bottomUp));
    EXPECT_EQ(d.image.RgbLine(1)[0], (TRGB{0, 0, 255}));
    EXPECT_EQ(d.image.RgbLine(1)[1], (TRGB{0, 255, 0}));
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{255, 0, 0}));
    EXPECT_EQ(d.image.RgbLine(0)[1], (TRGB{255, 255, 255}));
    EXPECT_FALSE(d.image.HasAlphaChannel());

    // Right-to-left, top-down grey.
    d = ReadTga(View(Tga(3, 3, 1, 8, 0x30, {1, 2, 3})));
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{3, 3, 3}));
    EXPECT_EQ(d.image.RgbLine(0)[2], (TRGB{1, 1, 1}));

    // Colour map starting at index 5; index 7 lies beyond it and reads black. RLE run of 3
    // crossing into the second row, then a raw packet.
    d = ReadTga(View(Tga(9, 2, 2, 8, 0x20, {10, 20, 30, 40, 50, 60, 0x82, 6, 0x00, 7}, 2, 24, 5)));
    EXPECT_EQ(d.image.RgbLine(0)[0], (TRGB{40, 50, 60}));
    EXPECT_EQ(d.image.RgbLine(0)[1], (TRGB{40, 50, 60}));
    EXPECT_EQ(d.image.RgbLine(1)[0], (TRGB{40, 50, 60}));
    EXPECT_EQ(d.image.RgbLine(1)[1], (TRGB{0, 0, 0}));
}

TEST(TgaCodec, ImageMagickReadsEveryDepth) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    for (const DepthCase& c : kDepths) {
        for (bool rle : {true, false}) {
            const TImageBuffer source = SourceFor(c, 37, 23);
            WriteBytes(dir / "x.tga", WriteTga(source, Options(c.bits, c.samples, rle)));
            EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.tga"), Rgb(source))) << c.bits << 'x' << c.samples;
        }
    }
}

TEST(TgaCodec, BrokenFilesAreRefusedOrDecodedSafely) {
    for (const DepthCase& c : kDepths)
        ExpectRobust(
            WriteTga(SourceFor(c, 11, 4), Options(c.bits, c.samples, true)), [](ByteView b) { return ReadTga(b); }, 40);
    // The header promises 65535 by 65535 24-bit pixels, but only a few bytes follow.
    ExpectRefused([] { ReadTga(View(Tga(2, 65535, 65535, 24, 0, {0x80, 1, 2, 3}))); }, "truncated");
    // RLE header 0xFF is a run of 128 pixels, and after its single colour the stream ends.
    ExpectRefused([] { ReadTga(View(Tga(10, 65535, 65535, 24, 0, {0xFF, 1, 2, 3}))); }, "truncated");
    ExpectRefused([] { ReadTga(View(Tga(2, 0, 5, 24, 0, {}))); }, "Invalid image size");
    ExpectRefused([] { ReadTga(View(Tga(2, 1, 1, 12, 0, {1, 2}))); }, "depth");
    // A one-entry map with 7-bit entries is refused.
    ExpectRefused([] { ReadTga(View(Tga(1, 1, 1, 8, 0, {0}, 1, 7))); }, "colour map entry");
    // Colour-mapped type 1 with map length 0 is refused.
    ExpectRefused([] { ReadTga(View(Tga(1, 1, 1, 8, 0, {0}))); }, "no colour map");
    // Type 0 means no image data.
    ExpectRefused([] { ReadTga(View(Tga(0, 1, 1, 8, 0, {0}))); }, "no image");
    // A run-length stream that ends inside a raw packet.
    ExpectRefused([] { ReadTga(View(Tga(11, 4, 1, 8, 0, {0x03, 1, 2}))); }, "truncated");
}
