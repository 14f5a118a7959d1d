#include <png.h>

#include "codec_test_util.h"
#include "output/codecs/ico.h"

using namespace codec_test;
using output::codecs::ReadCur;
using output::codecs::ReadIco;
using output::codecs::WriteIco;

namespace {

TImageBuffer WithAlpha(int width, int height) {
    TImageBuffer image = FewColours(width, height);
    TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) alpha.ScanLine(y)[x] = static_cast<std::uint8_t>((x * 40 + y * 9) % 256);
    return image;
}

// An icon file holding the given entries (each: width byte, height byte, bit count, data).
struct Entry {
    int width, height, bits;
    Bytes data;
};
Bytes IconFile(int type, const std::vector<Entry>& entries) {
    Bytes file = {0, 0, static_cast<std::uint8_t>(type), 0, static_cast<std::uint8_t>(entries.size()), 0};
    std::size_t offset = 6 + 16 * entries.size();
    for (const Entry& e : entries) {
        const Bytes dir = {static_cast<std::uint8_t>(e.width),
                           static_cast<std::uint8_t>(e.height),
                           0,
                           0,
                           1,
                           0,
                           static_cast<std::uint8_t>(e.bits),
                           0};
        file.insert(file.end(), dir.begin(), dir.end());
        for (std::uint32_t v : {static_cast<std::uint32_t>(e.data.size()), static_cast<std::uint32_t>(offset)})
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        offset += e.data.size();
    }
    for (const Entry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
    return file;
}

// The image part of a single-image icon we wrote.
Bytes EntryData(const Bytes& icon) { return Bytes(icon.begin() + 22, icon.end()); }

}  // namespace

TEST(IcoCodec, RoundTripsWithAlphaAndAndMask) {
    // 24 bits: opaque, no mask bits set.
    const TImageBuffer opaque = FewColours(33, 17);
    const Bytes file24 = WriteIco(opaque, {});
    EXPECT_EQ(file24[12], 24);
    DecodedImage back = ReadIco(View(file24));
    EXPECT_TRUE(SameImage(back.image, opaque));
    EXPECT_FALSE(back.image.HasAlphaChannel());

    // 32 bits: alpha in the pixels, the mask set where alpha < 128.
    const TImageBuffer source = WithAlpha(33, 17);
    const Bytes file32 = WriteIco(source, {});
    EXPECT_EQ(file32[12], 32);
    back = ReadIco(View(file32));
    EXPECT_TRUE(SameImage(back.image, source));
    ASSERT_TRUE(back.image.HasAlphaChannel());

    // 256 x 256 is stored as 0 x 0 in the directory.
    const Bytes big = WriteIco(FewColours(256, 256), {});
    EXPECT_EQ(big[6], 0);
    EXPECT_EQ(ReadIco(View(big)).image.Width(), 256);
    ExpectRefused([] { WriteIco(FewColours(257, 1), {}); }, "256");
}

TEST(IcoCodec, TwentyFourBitIconUsesItsAndMask) {
    // The 24-bit writer leaves the mask clear; set the mask bit of the top-left pixel by hand.
    Bytes file = WriteIco(FewColours(8, 2), {});
    const std::size_t maskStart = 22 + 40 + 2 * 24;  // 8 pixels × 3 bytes per row, 2 rows
    file[maskStart + 4] = 0x80;                      // second stored mask row = top row
    const DecodedImage back = ReadIco(View(file));
    ASSERT_TRUE(back.image.HasAlphaChannel());
    EXPECT_EQ(back.image.AlphaChannel()->ScanLine(0)[0], 0);
    EXPECT_EQ(back.image.AlphaChannel()->ScanLine(0)[1], 255);
    EXPECT_EQ(back.image.AlphaChannel()->ScanLine(1)[0], 255);
}

TEST(IcoCodec, ChoosesTheLargestImageAndReadsPngEntriesAndCursors) {
    const TImageBuffer small = FewColours(16, 16), large = FewColours(48, 48);
    // A PNG entry of 48 x 48, written with libpng.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 48;
    png.height = 48;
    png.format = PNG_FORMAT_BGR;
    Bytes pixels(48 * 48 * 3);
    for (int y = 0; y < 48; ++y) std::copy_n(large.ScanLine(y), 48 * 3, pixels.begin() + y * 48 * 3);
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes pngBytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&png, pngBytes.data(), &size, 0, pixels.data(), 0, nullptr));

    const Bytes file = IconFile(1, {{16, 16, 24, EntryData(WriteIco(small, {}))}, {48, 48, 32, pngBytes}});
    const DecodedImage back = ReadIco(View(file));
    EXPECT_TRUE(SameImage(back.image, large));

    const Bytes cursor = IconFile(2, {{16, 16, 0, EntryData(WriteIco(small, {}))}});
    EXPECT_TRUE(SameImage(ReadCur(View(cursor)).image, small));
    ExpectRefused([&] { ReadIco(View(cursor)); }, "Not an icon");
    ExpectRefused([&] { ReadCur(View(file)); }, "Not a cursor");

    Bytes brokenPng = pngBytes;
    brokenPng.resize(40);
    ExpectRefused([&] { ReadIco(View(IconFile(1, {{48, 48, 32, brokenPng}}))); }, "PNG");
}

TEST(IcoCodec, ImageMagickReadsIt) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    const TImageBuffer source = FewColours(33, 17);
    WriteBytes(dir / "x.ico", WriteIco(source, {}));
    EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.ico"), source));
    EXPECT_EQ(RunCommand("identify -format '%w %h' " + (dir / "x.ico").string()), "33 17");
}

TEST(IcoCodec, BrokenFilesAreRefusedOrDecodedSafely) {
    ExpectRobust(
        WriteIco(WithAlpha(9, 5), {}), [](ByteView b) { return ReadIco(b); }, 80);
    ExpectRobust(
        WriteIco(FewColours(9, 5), {}), [](ByteView b) { return ReadIco(b); }, 80);
    ExpectRefused([] { ReadIco(View(Bytes{0, 0, 1, 0, 0, 0})); }, "no image");
    Bytes outside = WriteIco(FewColours(4, 4), {});
    PatchU32LE(outside, 18, 100000);
    ExpectRefused([&] { ReadIco(View(outside)); }, "truncated");
    Bytes huge = WriteIco(FewColours(4, 4), {});
    PatchU32LE(huge, 22 + 4, 0x7FFFFFFF);
    ExpectRefused([&] { ReadIco(View(huge)); }, "truncated");

    // A PNG entry of a few bytes claiming 4000 x 4000 pixels: refused before the 64 MB of
    // pixels are allocated, not by libpng once they are.
    const Bytes claim = PngClaiming(4000, 4000);
    ExpectRefused([&] { ReadIco(View(IconFile(1, {{0, 0, 32, claim}}))); }, "truncated");
}
