/*
 * Exercises the Netpbm writer and reader as a pair. WriteNetpbm picks P4, P5 or P6 from the
 * requested bits and samples and from the image itself. ReadNetpbm is checked on that output, on
 * hand-written plain and binary texts, against ImageMagick where it is installed, and on damaged
 * input. Depth builds the only writer parameters these tests vary, and Header cuts a file at its
 * first newline so the header can be compared whole.
 */
#include "codec_test_util.h"
#include "output/codecs/netpbm.h"

using namespace codec_test;
using output::codecs::ReadNetpbm;
using output::codecs::WriteNetpbm;

namespace {

// Only bits per sample and samples per pixel are set; every other parameter keeps its default.
output::TIOParams Depth(int bits, int samples) {
    output::TIOParams params;
    params.BITSPERSAMPLE = bits;
    params.SAMPLESPERPIXEL = samples;
    return params;
}

// The newline itself is kept, so each expected header below ends in "\n".
std::string Header(const Bytes& file) {
    const auto end = std::find(file.begin(), file.end(), '\n');
    return std::string(file.begin(), end + 1);
}
}  // namespace

TEST(NetpbmCodec, VariantFollowsTheDepthAndTheHeaderIsFixed) {
    const TImageBuffer colour = FewColours(5, 3);
    struct Case {
        TImageBuffer image;
        int bits, samples;
        std::string header;
        std::size_t rasterBytes;
    };
    // rasterBytes follows from 5 x 3 pixels: 45 at three 8-bit samples, 90 at 16 bits, 15 for
    // grey, and 3 for PBM, whose 5-pixel rows each pad to one byte. A depth the writer does not
    // offer (4 x 1) comes out as P6, and a two-colour image is written as P4 whatever depth is
    // asked.
    for (const Case& c : {Case{colour, 8, 3, "P6 5 3 255\n", 45}, Case{colour, 16, 3, "P6 5 3 65535\n", 90},
                          Case{colour, 8, 1, "P5 5 3 255\n", 15}, Case{colour, 1, 1, "P4 5 3\n", 3},
                          Case{colour, 4, 1, "P6 5 3 255\n", 45}, Case{Bilevel(5, 3), 8, 3, "P4 5 3\n", 3},
                          Case{Bilevel(5, 3), 8, 1, "P4 5 3\n", 3}}) {
        const Bytes file = WriteNetpbm(c.image, Depth(c.bits, c.samples));
        EXPECT_EQ(Header(file), c.header) << c.bits << 'x' << c.samples;
        EXPECT_EQ(file.size(), c.header.size() + c.rasterBytes) << c.header;
    }
}

TEST(NetpbmCodec, RoundTrips) {
    const TImageBuffer colour = Gradient(37, 23);
    EXPECT_TRUE(SameImage(ReadNetpbm(View(WriteNetpbm(colour, Depth(8, 3)))).image, colour));
    EXPECT_TRUE(SameImage(ReadNetpbm(View(WriteNetpbm(colour, Depth(16, 3)))).image, colour));
    const TImageBuffer bilevel = Bilevel(37, 23);
    EXPECT_TRUE(SameImage(ReadNetpbm(View(WriteNetpbm(bilevel, Depth(1, 1)))).image, bilevel));
    // Grey: each pixel becomes its grey value in all channels.
    const DecodedImage grey = ReadNetpbm(View(WriteNetpbm(colour, Depth(8, 1))));
    for (int x = 0; x < 37; ++x) {
        const int g = imageops::RGBToGray(colour.RgbLine(5)[x]);
        EXPECT_EQ(grey.image.RgbLine(5)[x], (TRGB{std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)}));
    }
    // PBM's 1 is black: a white pixel is a 0 bit.
    const Bytes white = WriteNetpbm(Solid(8, 1, TRGB{255, 255, 255}), Depth(1, 1));
    // Eight white pixels fill exactly one byte, so the last byte of the file is the whole raster.
    EXPECT_EQ(white.back(), 0);
}

TEST(NetpbmCodec, ReadsPlainFormsCommentsAndOtherMaxima) {
    struct Case {
        std::string text;
        TRGB first, last;
    };
    // The expected colours list blue first, so plain P3 samples 1 2 3 compare as {3, 2, 1}. Other
    // maxima are scaled to 255: 7 of 15 gives 119, 0x8000 of 65535 gives 128, and 300 over a
    // maximum of 255 reads as 255. "010" shows that plain PBM digits need no spaces between them.
    // The binary texts pass an explicit length because they hold a zero byte.
    for (const Case& c : {Case{"P1\n# comment\n3 1\n1 0\n1", {0, 0, 0}, {0, 0, 0}},
                          Case{"P1 3 1 010", {255, 255, 255}, {255, 255, 255}},
                          Case{"P2 2 1 15 # max\n15 7", {255, 255, 255}, {119, 119, 119}},
                          Case{"P3\n2 1\n#c\n255\n1 2 3 300 5 6", {3, 2, 1}, {6, 5, 255}},
                          Case{std::string("P5 2 1 65535\n\xFF\xFF\x80\x00", 17), {255, 255, 255}, {128, 128, 128}},
                          Case{std::string("P6 1 1 255#c\n\x01\x02\x03", 16), {3, 2, 1}, {3, 2, 1}}}) {
        const DecodedImage d = ReadNetpbm(View(c.text));
        const TImageBuffer rgb = Rgb(d.image);
        EXPECT_EQ(rgb.RgbLine(0)[0], c.first) << c.text;
        EXPECT_EQ(rgb.RgbLine(0)[rgb.Width() - 1], c.last) << c.text;
    }
}

TEST(NetpbmCodec, ImageMagickReadsEveryVariant) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    const TImageBuffer colour = Gradient(37, 23);
    for (auto [bits, samples] : {std::pair{8, 3}, std::pair{16, 3}, std::pair{1, 1}, std::pair{8, 1}}) {
        const Bytes file = WriteNetpbm(colour, Depth(bits, samples));
        WriteBytes(dir / "x.pnm", file);
        EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.pnm"), Rgb(ReadNetpbm(View(file)).image))) << bits;
    }
}

TEST(NetpbmCodec, BrokenFilesAreRefused) {
    ExpectRobust(
        WriteNetpbm(FewColours(7, 3), Depth(8, 3)), [](ByteView b) { return ReadNetpbm(b); }, 16);
    ExpectRobust(
        WriteNetpbm(Bilevel(9, 3), Depth(1, 1)), [](ByteView b) { return ReadNetpbm(b); }, 16);
    ExpectRobust(
        ToBytes("P3 2 2 255 1 2 3 4 5 6 7 8 9 10 11 12"), [](ByteView b) { return ReadNetpbm(b); }, 16);
    struct Case {
        std::string text, reason;
    };
    // Each text is paired with a phrase that the refusal message must contain. "P6 60000 60000
    // 255" with three raster bytes is refused as truncated, and a width of 99999999999 is out of
    // range.
    for (const Case& c :
         {Case{"P7 1 1 255\n", "variant"}, Case{"Q6", "Not a Netpbm"}, Case{"P6 1 1 0\n", "maximum value"},
          Case{"P6 1 1 65536\n", "out of range"}, Case{"P6 0 1 255\n", "Invalid image size"},
          Case{"P6 99999999999 1 255\n", "out of range"}, Case{"P6 60000 60000 255\nabc", "truncated"},
          Case{"P6 x 1 255\n", "width"}, Case{"P2 2 1 255 1 x", "sample"}, Case{"P1 2 1 1 2", "bit"},
          Case{"P6 1 1 255", "truncated"}}) {
        ExpectRefused([&] { ReadNetpbm(View(c.text)); }, c.reason);
    }
}
