/*
 * Tests the PCX and DCX writers and readers as pairs. Every supported depth must round-trip with
 * and without run-length coding, and header bytes are checked by offset. Where ImageMagick is
 * installed it reads the output, and patched headers must be refused with set messages. Pcx builds
 * the writer parameters, and kDepths lists each requested depth with the bits per plane and plane
 * count the header must then hold.
 */
#include "codec_test_util.h"
#include "output/codecs/dcx.h"
#include "output/codecs/pcx.h"

using namespace codec_test;
using output::codecs::ReadDcx;
using output::codecs::ReadPcx;
using output::codecs::WriteDcx;
using output::codecs::WritePcx;

namespace {

output::TIOParams Pcx(int bits, int samples, bool rle) {
    output::TIOParams params;
    params.BITSPERSAMPLE = bits;
    params.SAMPLESPERPIXEL = samples;
    params.PCX_COMPRESSION = rle ? output::TRunLength::RLE : output::TRunLength::Uncompressed;
    return params;
}

struct DepthCase {
    int bits, samples, storedBits, planes;
};
// 4-bit is stored as four planes of one bit each, and 8-bit grey as one plane of 8 bits.
const DepthCase kDepths[] = {{1, 1, 1, 1}, {4, 1, 1, 4}, {8, 1, 8, 1}, {8, 3, 8, 3}};

TImageBuffer SourceFor(const DepthCase& c, int width, int height) {
    // One-bit depths get a two-colour image, so their round trip can be exact.
    return c.bits == 1 ? Bilevel(width, height) : FewColours(width, height);
}

}  // namespace

TEST(PcxCodec, EveryDepthRoundTripsExactlyWithAndWithoutRle) {
    for (const DepthCase& c : kDepths) {
        for (bool rle : {true, false}) {
            // Widths 37 and 1 do not fill whole bytes at one bit per pixel, which exercises row
            // padding.
            for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{16, 3}}) {
                const TImageBuffer source = SourceFor(c, w, h);
                const Bytes file = WritePcx(source, Pcx(c.bits, c.samples, rle));
                ASSERT_GE(file.size(), 128u);
                // Byte 0 is the PCX manufacturer 10, byte 1 the version 5, byte 2 the encoding,
                // byte 3 the bits per pixel per plane, and byte 65 the plane count.
                EXPECT_EQ(file[0], 10);
                EXPECT_EQ(file[1], 5);
                EXPECT_EQ(file[2], rle ? 1 : 0);
                EXPECT_EQ(file[3], c.storedBits);
                EXPECT_EQ(file[65], c.planes);
                const DecodedImage back = ReadPcx(View(file));
                EXPECT_TRUE(SameImage(back.image, source)) << c.bits << 'x' << c.samples << " rle " << rle;
            }
        }
    }
}

TEST(PcxCodec, ManyColoursStayClose) {
    const TImageBuffer source = Gradient(80, 50);
    EXPECT_LT(MeanDifference(ReadPcx(View(WritePcx(source, Pcx(8, 1, true)))).image, source), 4.0);
    EXPECT_LT(MeanDifference(ReadPcx(View(WritePcx(source, Pcx(4, 1, true)))).image, source), 16.0);
}

TEST(PcxCodec, BytesOfC0AndAboveAreEscapedInRle) {
    // PCX run-length coding marks a run with a byte whose top two bits are set, so literal values
    // of 0xC0 and above must be written as runs of one; 0xC5 and 0xC1 test this.
    TImageBuffer source = Solid(3, 1, TRGB{0xC5, 0xC5, 0xC5});
    source.RgbLine(0)[1] = TRGB{0xC1, 0xC1, 0xC1};
    const Bytes file = WritePcx(source, Pcx(8, 3, true));
    EXPECT_TRUE(SameImage(ReadPcx(View(file)).image, source));
}

TEST(PcxCodec, ImageMagickReadsEveryDepth) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    for (const DepthCase& c : kDepths) {
        const TImageBuffer source = SourceFor(c, 37, 23);
        if (c.bits == 1) {
            // ImageMagick reads a set bit of a one-plane 1-bit PCX as black whatever the header
            // palette says; this writer and other readers take 1 as white, as the palette does.
            WriteBytes(dir / "x.pcx", WritePcx(source, Pcx(1, 1, true)));
            EXPECT_EQ(RunCommand("identify -format '%w %h %z' " + (dir / "x.pcx").string()), "37 23 1");
            continue;
        }
        WriteBytes(dir / "x.pcx", WritePcx(source, Pcx(c.bits, c.samples, true)));
        EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.pcx"), Rgb(source))) << c.bits << 'x' << c.samples;
        WriteBytes(dir / "x.dcx", WriteDcx(source, Pcx(c.bits, c.samples, true)));
        EXPECT_TRUE(SameImage(ReadWithImageMagick(dir / "x.dcx"), Rgb(source))) << "dcx " << c.bits;
    }
}

TEST(PcxCodec, BrokenFilesAreRefusedOrDecodedSafely) {
    for (const DepthCase& c : kDepths)
        ExpectRobust(WritePcx(SourceFor(c, 11, 4), Pcx(c.bits, c.samples, true)),
                     [](ByteView b) { return ReadPcx(b); });

    const Bytes valid = WritePcx(FewColours(10, 4), Pcx(8, 3, true));
    Bytes huge = valid;
    // Bytes 8 and 10 hold xMax and yMax, and byte 66 the bytes per line. A header claiming 65535 x
    // 65536 pixels over a few data bytes must be refused as truncated.
    PatchU16LE(huge, 8, 65534);
    PatchU16LE(huge, 10, 65535);
    PatchU16LE(huge, 66, 65535);
    ExpectRefused([&] { ReadPcx(View(huge)); }, "truncated");
    Bytes inverted = valid;
    PatchU16LE(inverted, 4, 20);  // xMin beyond xMax
    ExpectRefused([&] { ReadPcx(View(inverted)); }, "Invalid image size");
    Bytes shortLine = valid;
    // Four bytes a line is fewer than the 10-pixel width needs.
    PatchU16LE(shortLine, 66, 4);
    ExpectRefused([&] { ReadPcx(View(shortLine)); }, "line length");
    Bytes layout = valid;
    // Two planes is not among the layouts in kDepths.
    layout[65] = 2;
    ExpectRefused([&] { ReadPcx(View(layout)); }, "Unsupported PCX layout");
    // A run whose value byte is missing at the end of the file.
    Bytes cut(valid.begin(), valid.begin() + 128);
    cut.push_back(0xC5);
    ExpectRefused([&] { ReadPcx(View(cut)); }, "truncated");
}

TEST(PcxCodec, EightBitWithoutEndPaletteIsGrey) {
    Bytes file = WritePcx(FewColours(4, 2), Pcx(8, 1, false));
    // The 769 bytes are the end palette: its marker byte and 256 x 3 colour bytes.
    file.erase(file.end() - 769, file.end());
    const DecodedImage back = ReadPcx(View(file));
    const TRGB p = back.image.RgbLine(0)[0];
    EXPECT_TRUE(p.r == p.g && p.g == p.b);
}

TEST(DcxCodec, OnePageWithAFullOffsetTable) {
    const TImageBuffer source = FewColours(13, 6);
    const Bytes file = WriteDcx(source, Pcx(8, 3, true));
    EXPECT_EQ(file[0], 0xB1);  // 987654321 little-endian
    EXPECT_EQ(file[3], 0x3A);
    // The offset table holds the magic number and 1024 four-byte entries, so the first page starts
    // at 4 + 4096 = 4100, where byte 10 begins its PCX header.
    EXPECT_EQ(file[4] | (file[5] << 8), 4100);
    EXPECT_EQ(file[8], 0);  // the table ends after one page
    EXPECT_EQ(file[4100], 10);
    EXPECT_TRUE(SameImage(ReadDcx(View(file)).image, source));

    ExpectRobust(
        file, [](ByteView b) { return ReadDcx(b); }, 16);
    Bytes noPage = file;
    // A zero first offset leaves the table empty, while 0x7FFFFFFF below points past the end of
    // the file.
    PatchU32LE(noPage, 4, 0);
    ExpectRefused([&] { ReadDcx(View(noPage)); }, "no page");
    Bytes outside = file;
    PatchU32LE(outside, 4, 0x7FFFFFFF);
    ExpectRefused([&] { ReadDcx(View(outside)); }, "page offset");
}
