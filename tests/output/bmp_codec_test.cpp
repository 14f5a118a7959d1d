/*
 * Tests the BMP codec by writing images at each stored depth and compression, reading them back,
 * and checking the header bytes, pixels, alpha and resolution. Hand-patched headers and hand-built
 * run-length streams check that broken or odd files are either refused with a DecodeError naming
 * the reason or decoded with clipping. Where ImageMagick is installed, its decoding of our files
 * and of the bmpsuite corpus is compared with ours. The corpus tests also tally which files
 * decode, are refused or crash.
 */
#include "codec_test_util.h"
#include "corpus_tally.h"
#include "output/codecs/bmp.h"

using namespace codec_test;
using output::codecs::ReadBmp;
using output::codecs::WriteBmp;

namespace {

// Builds write parameters for one depth; resolution defaults to 300 dpi in both directions.
output::TIOParams Bmp(int bits, int samples, bool rle, int dpiX = 300, int dpiY = 300) {
    output::TIOParams params;
    params.BITSPERSAMPLE = bits;
    params.SAMPLESPERPIXEL = samples;
    params.BMP_COMPRESSION = rle ? output::TRunLength::RLE : output::TRunLength::Uncompressed;
    params.DPIX = dpiX;
    params.DPIY = dpiY;
    return params;
}

struct DepthCase {
    int bits, samples;
    bool rle;
    int storedDepth;
    int compression;  // stored compression field
};
// 8-bit RLE stores compression 1 and 4-bit RLE stores 2. Three 8-bit samples store 24 bits
// uncompressed even when RLE is asked for.
const DepthCase kDepths[] = {{1, 1, false, 1, 0}, {4, 1, false, 4, 0},  {4, 1, true, 4, 2},  {8, 1, false, 8, 0},
                             {8, 1, true, 8, 1},  {8, 3, false, 24, 0}, {8, 3, true, 24, 0}, {8, 4, false, 32, 0}};

// Bilevel for 1 bit, 16 colours otherwise: every depth must give the pixels back exactly.
TImageBuffer SourceFor(const DepthCase& c, int width, int height) {
    return c.storedDepth == 1 ? Bilevel(width, height) : FewColours(width, height);
}

}  // namespace

TEST(BmpCodec, EveryDepthRoundTripsExactly) {
    for (const DepthCase& c : kDepths) {
        for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{8, 2}}) {
            const TImageBuffer source = SourceFor(c, w, h);
            const Bytes file = WriteBmp(source, Bmp(c.bits, c.samples, c.rle));
            // More than the 54 bytes of the file and info headers, so offset 28 (bit depth) and
            // offset 30 (compression) can be read.
            ASSERT_GT(file.size(), 54u);
            EXPECT_EQ(file[0], 'B');
            EXPECT_EQ(file[28], c.storedDepth) << c.bits << 'x' << c.samples;
            EXPECT_EQ(file[30], c.compression) << c.bits << 'x' << c.samples << " rle " << c.rle;
            const DecodedImage back = ReadBmp(View(file));
            EXPECT_TRUE(SameImage(back.image, source))
                << c.bits << 'x' << c.samples << " rle " << c.rle << ' ' << w << 'x' << h;
        }
    }
}

TEST(BmpCodec, PaletteDepthsOfManyColoursStayClose) {
    // Reduction of a smooth gradient: mean error in channel steps, dithered.
    const TImageBuffer source = Gradient(96, 64);
    // With 8 bits the mean error must stay under 4 channel steps, with 4 bits under 16.
    for (auto [bits, limit] : {std::pair{8, 4.0}, std::pair{4, 16.0}}) {
        const DecodedImage back = ReadBmp(View(WriteBmp(source, Bmp(bits, 1, true))));
        EXPECT_LT(MeanDifference(back.image, source), limit) << bits;
    }
}

TEST(BmpCodec, Alpha32BitRoundTripsAndRgbIgnoresIt) {
    TImageBuffer source = FewColours(19, 7);
    TImageBuffer& alpha = source.GetAlphaChannel();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 19; ++x) alpha.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 13 + y);
    const DecodedImage back = ReadBmp(View(WriteBmp(source, Bmp(8, 4, false))));
    ASSERT_TRUE(back.image.HasAlphaChannel());
    EXPECT_TRUE(SameImage(*back.image.AlphaChannel(), alpha));
    EXPECT_TRUE(SameImage(back.image, source));
    // Three samples store no alpha even though the source has one.
    EXPECT_FALSE(ReadBmp(View(WriteBmp(source, Bmp(8, 3, false)))).image.HasAlphaChannel());
}

TEST(BmpCodec, RecordsResolution) {
    const Bytes file = WriteBmp(FewColours(4, 4), Bmp(8, 3, false, 72, 150));
    const DecodedImage back = ReadBmp(View(file));
    EXPECT_NEAR(back.info.dpiX, 72, 0.1);
    EXPECT_NEAR(back.info.dpiY, 150, 0.1);
}

TEST(BmpCodec, ImageMagickReadsEveryDepth) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing_support::TempDir dir;
    for (const DepthCase& c : kDepths) {
        const TImageBuffer source = SourceFor(c, 37, 23);
        WriteBytes(dir / "x.bmp", WriteBmp(source, Bmp(c.bits, c.samples, c.rle)));
        const TImageBuffer theirs = ReadWithImageMagick(dir / "x.bmp");
        EXPECT_TRUE(SameImage(theirs, Rgb(source))) << c.bits << 'x' << c.samples << " rle " << c.rle;
    }
}

TEST(BmpCodec, BrokenFilesAreRefusedOrDecodedSafely) {
    const Bytes valid = WriteBmp(FewColours(9, 5), Bmp(8, 1, true));
    // Both an RLE file and a 32-bit file go through every prefix and every header-byte change.
    ExpectRobust(valid, [](ByteView b) { return ReadBmp(b); });
    ExpectRobust(WriteBmp(FewColours(9, 5), Bmp(8, 4, false)), [](ByteView b) { return ReadBmp(b); });

    const Bytes plain = WriteBmp(FewColours(9, 5), Bmp(8, 3, false));
    struct Case {
        std::size_t at;
        std::uint32_t value;
        const char* reason;
    };
    // Width at 18 or height at 22 set to 0x7FFFFFFF claims far more rows than the 9 x 5 file
    // holds. Zero or 0x80000000 is refused as a size, and 13 at 14 is not an accepted header size.
    for (const Case& c : {Case{18, 0x7FFFFFFF, "truncated"}, Case{22, 0x7FFFFFFF, "truncated"},
                          Case{18, 0, "Invalid image size"}, Case{22, 0, "Invalid image size"},
                          Case{18, 0x80000000u, "Invalid image size"}, Case{14, 13, "header size"}}) {
        Bytes broken = plain;
        PatchU32LE(broken, c.at, c.value);
        ExpectRefused([&] { ReadBmp(View(broken)); }, c.reason);
    }
    Bytes badDepth = plain;
    PatchU16LE(badDepth, 28, 7);
    ExpectRefused([&] { ReadBmp(View(badDepth)); }, "depth");

    // A huge image whose rows would all be present is refused by the pixel limit.
    const ScopedPixelLimit limit(40);
    // 9 x 5 = 45 pixels exceeds a limit of 40, so even a complete file is refused.
    ExpectRefused([&] { ReadBmp(View(plain)); }, "exceeds the limit");
}

TEST(BmpCodec, RleRunsPastTheEdgesAreClippedAndBadIndicesAreBlack) {
    // 4 x 2, 8-bit RLE, palette of 2 entries: a run of 200 pixels, an index beyond the palette,
    // a delta far outside, then the end.
    Bytes file = WriteBmp(FewColours(4, 2), Bmp(8, 1, true));
    // Reads the pixel-data offset from bytes 10 and 11, then cuts the file there so a hand-written
    // stream can be appended.
    const std::uint32_t offset = file[10] | (file[11] << 8);
    PatchU32LE(file, 46, 2);  // colours used
    file.resize(offset);
    file[54] = 10, file[55] = 20, file[56] = 30;  // palette 0
    file[58] = 40, file[59] = 50, file[60] = 60;  // palette 1
    // 200,1 fills the bottom row with entry 1, clipped at 4 pixels, and 0,0 ends the row. 2,7
    // writes two pixels of an index beyond the palette, read as black, and 0,2,250,250 is a delta
    // far outside. The remaining top-row pixels are expected at entry 0.
    file.insert(file.end(), {200, 1, 0, 0, 2, 7, 0, 2, 250, 250, 1, 0});
    const DecodedImage back = ReadBmp(View(file));
    ASSERT_EQ(back.image.Width(), 4);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(back.image.RgbLine(1)[x], (TRGB{40, 50, 60})) << x;  // bottom row: the clipped run
        EXPECT_EQ(back.image.RgbLine(0)[x], (x < 2 ? TRGB{0, 0, 0} : TRGB{10, 20, 30})) << x;
    }
}

TEST(BmpCodec, Rle4RunsAreClippedCutAbsoluteRunsKeepWhatTheyHold) {
    // 5 x 2, 4-bit RLE, palette of 2 entries: a run of 9 alternating pixels (clipped at 5), end
    // of row, then an absolute run of 3 whose indices 2 and 3 lie beyond the palette, with the
    // file ending there.
    Bytes file = WriteBmp(FewColours(5, 2), Bmp(4, 1, true));
    const std::uint32_t offset = file[10] | (file[11] << 8);
    PatchU32LE(file, 46, 2);
    file.resize(offset);
    file[54] = 10, file[55] = 20, file[56] = 30;
    file[58] = 40, file[59] = 50, file[60] = 60;
    // 9,0x01 alternates entries 0 and 1 across the bottom row, clipped at 5, and 0,0 ends the row.
    // 0,3 starts an absolute run of indices 1, 2 and 3, where 2 and 3 read black. The last two top
    // pixels stay at entry 0.
    file.insert(file.end(), {9, 0x01, 0, 0, 0, 3, 0x12, 0x30});
    const DecodedImage back = ReadBmp(View(file));
    const TRGB c0{10, 20, 30}, c1{40, 50, 60}, black{0, 0, 0};
    const TRGB bottom[5] = {c0, c1, c0, c1, c0}, top[5] = {c1, black, black, c0, c0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(back.image.RgbLine(1)[x], bottom[x]) << x;
        EXPECT_EQ(back.image.RgbLine(0)[x], top[x]) << x;
    }

    // Run-length data may legitimately cover a huge image in a few bytes (one end-of-bitmap
    // code), so only the pixel limit stands before the allocation.
    Bytes huge = file;
    PatchU32LE(huge, 18, 30000);
    PatchU32LE(huge, 22, 30000);
    // 30000 x 30000 is 900 million pixels against a limit of 1 << 20, about a million.
    const ScopedPixelLimit limit(1 << 20);
    ExpectRefused([&] { ReadBmp(View(huge)); }, "exceeds the limit");
}

TEST(BmpCodec, TopDownAndOs2HeadersRead) {
    const TImageBuffer source = FewColours(5, 3);
    Bytes file = WriteBmp(source, Bmp(8, 3, false));
    // Top-down: negative height with the rows reversed.
    Bytes topDown = file;
    PatchU32LE(topDown, 22, static_cast<std::uint32_t>(-3));
    // Each row of 5 pixels at 3 bytes is 15 bytes, padded to 16. Swapping rows 0 and 2 of the 3
    // reverses their order, as a negative height requires.
    const std::size_t row = 16;
    for (int i = 0; i < 16; ++i) std::swap(topDown[54 + i], topDown[54 + 2 * row + i]);
    EXPECT_TRUE(SameImage(ReadBmp(View(topDown)).image, source));

    // OS/2 v1: a 12-byte header with 16-bit sizes and 3-byte palette entries.
    const TImageBuffer bilevelish = FewColours(5, 3);
    const Bytes windows = WriteBmp(bilevelish, Bmp(8, 1, false));
    const std::uint32_t colours = windows[46];
    // A 14-byte file header with its offset left zero, then the 12-byte header: size 12, then
    // width 5, height 3, one plane and 8 bits, each as 16-bit little-endian.
    Bytes os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 5, 0, 3, 0, 1, 0, 8, 0};
    for (std::uint32_t i = 0; i < colours; ++i)
        os2.insert(os2.end(), windows.begin() + 54 + 4 * i, windows.begin() + 57 + 4 * i);
    // The pixel-data offset is patched once the 3-byte palette entries are in, before the pixels
    // taken from the Windows file follow.
    PatchU32LE(os2, 10, static_cast<std::uint32_t>(os2.size()));
    os2.insert(os2.end(), windows.begin() + 54 + 4 * colours, windows.end());
    EXPECT_TRUE(SameImage(ReadBmp(View(os2)).image, bilevelish));
}

namespace {

// Returns the sorted files of one bmpsuite folder, or none when that folder is missing.
std::vector<std::filesystem::path> SuiteFiles(const char* folder) {
    std::vector<std::filesystem::path> files;
    const auto dir = testing_support::CorpusFolder() / "bmpsuite" / folder;
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

Bytes Load(const std::filesystem::path& path) { return ToBytes(testing_support::ReadFile(path)); }

}  // namespace

TEST(BmpSuite, GoodFilesDecodeAsImageMagickDoes) {
    const auto files = SuiteFiles("g");
    ASSERT_FALSE(files.empty()) << "no bmpsuite in " << testing_support::CorpusFolder();
    const bool compare = HaveTool("convert");
    CorpusTally tally{"bmpsuite/g"};
    for (const auto& path : files) {
        DecodedImage ours;
        if (tally.Try(path.filename().string(), [&] { ours = ReadBmp(View(Load(path))); }) !=
            CorpusTally::Outcome::Decoded) {
            ADD_FAILURE() << path.filename() << " was not decoded";
            continue;
        }
        if (!compare) {
            tally.Decoded(path.filename().string(), false);
            continue;
        }
        const TImageBuffer theirs = ReadWithImageMagick(path);
        ASSERT_FALSE(theirs.Empty()) << path;
        // 5- and 6-bit fields scale to 8 bits by rounding here, by bit replication in ImageMagick.
        const TImageBuffer rgb = Rgb(ours.image);
        EXPECT_TRUE(SameImage(rgb, theirs, 1)) << path.filename();
        tally.Decoded(path.filename().string(), SameImage(rgb, theirs));
    }
    tally.Report();
}

TEST(BmpSuite, OtherFilesAreDecodedOrRefusedWithAReason) {
    ASSERT_FALSE(SuiteFiles("q").empty()) << "no bmpsuite in " << testing_support::CorpusFolder();
    // Files in q, b and x may be refused but must never crash the decoder, and b must refuse at
    // least one.
    for (const char* folder : {"q", "b", "x"}) {
        CorpusTally tally{std::string("bmpsuite/") + folder};
        for (const auto& path : SuiteFiles(folder)) {
            DecodedImage image;
            if (tally.Try(path.filename().string(), [&] { image = ReadBmp(View(Load(path))); }) !=
                CorpusTally::Outcome::Decoded)
                continue;
            EXPECT_FALSE(image.image.Empty()) << path;
            tally.Decoded(path.filename().string(), false);
        }
        tally.Report();
        EXPECT_EQ(tally.crashes, 0) << folder;
        if (std::string(folder) == "b") {
            EXPECT_GT(tally.refused, 0);
        }
    }
    const auto bad = testing_support::CorpusFolder() / "bmpsuite" / "b";
    // These bad files must each be refused, while the cut run-length files and the other q files
    // below must decode without throwing.
    for (const char* name : {"badbitcount.bmp", "badplanes.bmp", "reallybig.bmp", "rletopdown.bmp", "shortfile.bmp",
                             "badheadersize.bmp", "badwidth.bmp"})
        EXPECT_THROW(ReadBmp(View(Load(bad / name))), DecodeError) << name;
    // Cut run-length data shows what it holds.
    const auto q = testing_support::CorpusFolder() / "bmpsuite" / "q";
    for (const char* name : {"pal8rlecut.bmp", "pal4rlecut.bmp", "pal8os2v2.bmp", "pal2.bmp", "rgba32-1.bmp"})
        EXPECT_NO_THROW(ReadBmp(View(Load(q / name)))) << name;
}

// Progress while writing must never decrease and must end at 100; reading must also end at 100.
TEST(BmpCodec, ReportsProgressUpTo100) {
    std::vector<int> seen;
    const imageops::ProgressFn record = [&](int percent) { seen.push_back(percent); };
    const Bytes file = WriteBmp(FewColours(5, 300), Bmp(8, 1, true), record);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    seen.clear();
    ReadBmp(View(file), record);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
}
