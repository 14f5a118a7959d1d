/*
 * Tests the GIF and TIFF codecs by writing an image with chosen TIOParams settings, reading the
 * bytes back with ReadGif or ReadTiff, and comparing the result with the source through SameImage,
 * sometimes within a tolerance. The GIF tests cover palette depths 1 to 8, interlacing, colour
 * reduction, transparency by key colour and by alpha, screen position, delay and background, and
 * truncated input. The TIFF tests run a table of TiffCase entries across compressions and
 * photometric settings, then check text and resolution tags and damaged files. When giftext,
 * identify or tiffinfo are installed, written files are also passed to them as an outside check.
 */
#include <gtest/gtest.h>

#include <set>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/gif.h"
#include "output/codecs/tiff.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;
using testing_support::SameImage;

// Packs each pixel into one key, r in the low byte and b in the third (r=1, g=2, b=3 gives
// 0x030201), so the set's size is the number of distinct colours; alpha is ignored.
std::set<std::uint32_t> DistinctColours(const TImageBuffer& image) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB c = image.RgbLine(y)[x];
            colours.insert(c.r | (c.g << 8) | (c.b << 16));
        }
    return colours;
}

TEST(GifCodec, ImagesThatFitThePaletteComeBackExactly) {
    testing_support::TempDir dir;
    // 8 depths × 2 interlace settings × 2 sizes gives 32 cases. Each image has no more colours
    // than the palette holds: 1 bit uses the two-colour bilevel image converted to RGB, and other
    // depths use 1 << bits colours (4 bits gives 16), so the round trip must be exact.
    for (int bits = 1; bits <= 8; ++bits)
        for (bool interlaced : {false, true})
            for (const auto& [w, h] : {std::pair{1, 1}, std::pair{37, 19}}) {
                const TImageBuffer image =
                    bits == 1 ? imageops::ToRgb24(io_test::Bilevel(w, h)) : io_test::FewColours(w, h, 1 << bits);
                output::TIOParams o;
                o.BITSPERSAMPLE = bits;
                o.GIF_INTERLACED = interlaced;
                const Bytes file = WriteGif(image, o);
                ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
                // Byte 10 is the packed field of the logical screen descriptor, whose low three
                // bits n mean a global table of 2^(n+1) entries, so 8 bits gives 7 and 1 bit gives
                // 0.
                EXPECT_EQ(file[10] & 7, bits - 1) << "global table size";
                const DecodedImage back = ReadGif(file);
                EXPECT_TRUE(SameImage(back.image, image)) << bits << ' ' << interlaced;
                EXPECT_FALSE(back.image.HasAlphaChannel());
                EXPECT_EQ(back.info.bitsPerSample, bits);
                // Only the 37 × 19 images go to the external tools, and only when the tools are
                // installed; otherwise this check is skipped.
                if (w > 1 && io_test::HaveTool("giftext")) {
                    io_test::Save(dir / "x.gif", file);
                    EXPECT_TRUE(io_test::Run("giftext " + (dir / "x.gif").string()));
                    if (io_test::HaveTool("identify")) {
                        EXPECT_TRUE(io_test::Run("identify " + (dir / "x.gif").string()));
                    }
                }
            }
}

// Noise has far more colours than any palette, so the writer must reduce it. The two bounds
// require the result to fit the table and to use more than half of it: for 4 bits, between 9 and
// 16 colours; for 1 bit, exactly 2.
TEST(GifCodec, TrueColourIsReducedToTheRecordsPaletteSize) {
    const TImageBuffer image = testing_support::Noise(64, 48, 11);
    for (int bits : {8, 4, 1}) {
        output::TIOParams o;
        o.BITSPERSAMPLE = bits;
        const DecodedImage back = ReadGif(WriteGif(image, o));
        EXPECT_LE(DistinctColours(back.image).size(), std::size_t{1} << bits);
        EXPECT_GT(DistinctColours(back.image).size(), std::size_t{1} << (bits - 1));
    }
}

TEST(GifCodec, TransparencyByColourAndByAlpha) {
    TImageBuffer image = io_test::FewColours(20, 10, 8);
    // The key is the top-left pixel's colour. Every pixel of that colour must come back with alpha
    // 0, and every other pixel with 255.
    const TRGB key = image.RgbLine(0)[0];
    output::TIOParams o;
    o.GIF_TRANSPARENT = true;
    o.GIF_TRANSPCOLOR = imageops::RGBToColor(key.r, key.g, key.b);
    DecodedImage back = ReadGif(WriteGif(image, o));
    ASSERT_TRUE(back.image.HasAlphaChannel());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(back.image.AlphaChannel()->ScanLine(y)[x], image.RgbLine(y)[x] == key ? 0 : 255);
    back.image.RemoveAlphaChannel();  // the colours under the transparent pixels stay
    EXPECT_TRUE(SameImage(back.image, image));

    // Without the flag, alpha below 128 is transparent, at or above it opaque; 1-bit files
    // grow a table entry for it.
    for (int bits : {8, 1}) {
        // Bilevel converted to RGB gives two colours, so at 1 bit the palette is already full
        // before transparency is added. Colours are compared only where alpha is at least 128; the
        // test makes no claim about the colour of transparent pixels.
        TImageBuffer withAlpha = imageops::ToRgb24(io_test::Bilevel(20, 10));
        io_test::AddAlphaRamp(withAlpha);
        output::TIOParams plain;
        plain.BITSPERSAMPLE = bits;
        back = ReadGif(WriteGif(withAlpha, plain));
        ASSERT_TRUE(back.image.HasAlphaChannel());
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool clear = withAlpha.AlphaChannel()->ScanLine(y)[x] < 128;
                EXPECT_EQ(back.image.AlphaChannel()->ScanLine(y)[x], clear ? 0 : 255);
                if (!clear) {
                    EXPECT_EQ(back.image.RgbLine(y)[x], withAlpha.RgbLine(y)[x]);
                }
            }
    }

    // The first transparent pixel well inside the picture: the rows before it stay opaque.
    TImageBuffer late = io_test::FewColours(20, 10, 8);
    // One pixel at (7, 5) gets alpha 0 on an image that had no alpha, and the default record is
    // used with no GIF_TRANSPARENT flag. Only that pixel may come back transparent.
    late.GetAlphaChannel().ScanLine(5)[7] = 0;
    back = ReadGif(WriteGif(late, output::TIOParams{}));
    ASSERT_TRUE(back.image.HasAlphaChannel());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(back.image.AlphaChannel()->ScanLine(y)[x], y == 5 && x == 7 ? 0 : 255) << x << ',' << y;
}

TEST(GifCodec, ScreenPositionDelayAndBackgroundAreWritten) {
    const TImageBuffer image = io_test::FewColours(10, 6, 4);
    output::TIOParams o;
    o.GIF_XPOS = 5;
    o.GIF_YPOS = 3;
    o.GIF_DELAYTIME = 300;
    o.GIF_BACKGROUND = imageops::RGBToColor(image.RgbLine(0)[1].r, image.RgbLine(0)[1].g, image.RgbLine(0)[1].b);
    const Bytes file = WriteGif(image, o);
    // The logical screen is the image plus its offset: 10 + 5 = 15 wide and 6 + 3 = 9 high, stored
    // little-endian.
    EXPECT_EQ(file[6] | (file[7] << 8), 15);  // logical screen
    EXPECT_EQ(file[8] | (file[9] << 8), 9);
    const std::string text(file.begin(), file.end());
    // The graphic control extension is located by its introducer 0x21 0xF9 and block size 4. Its
    // delay is the little-endian 16-bit value at offsets 4 and 5 from there.
    const std::size_t control = text.find("\x21\xf9\x04");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(file[control + 4] | (file[control + 5] << 8), 300);
    // The image lies at (5, 3) on the screen; the rest is transparent background.
    const DecodedImage back = ReadGif(file);
    // The decoded image covers the whole screen. Screen pixel (5, 3) is the image's (0, 0); (0, 0)
    // lies outside the image, so it is transparent and holds the background colour; (14, 8) is the
    // image's bottom-right pixel and stays opaque.
    ASSERT_EQ(back.image.Width(), 15);
    ASSERT_EQ(back.image.Height(), 9);
    EXPECT_EQ(back.image.RgbLine(3)[5], image.RgbLine(0)[0]);
    EXPECT_EQ(back.image.AlphaChannel()->ScanLine(0)[0], 0);
    EXPECT_EQ(back.image.RgbLine(0)[0], image.RgbLine(0)[1]) << "background colour";
    EXPECT_EQ(back.image.AlphaChannel()->ScanLine(8)[14], 255);
}

TEST(GifCodec, RefusesWhatItCannotWriteOrRead) {
    // A width of 65536 does not fit GIF's 16-bit size field, and an x offset of 65535 plus a width
    // of 1 overflows the screen width. Both are refused with DecodeError.
    EXPECT_THROW(WriteGif(TImageBuffer(65536, 1, TPixelFormat::pf24RGB), {}), DecodeError);
    output::TIOParams shifted;
    shifted.GIF_XPOS = 65535;
    EXPECT_THROW(WriteGif(TImageBuffer(1, 1, TPixelFormat::pf24RGB), shifted), DecodeError);
    const Bytes file = WriteGif(io_test::FewColours(30, 30, 200), {});
    // Every prefix of a valid file in steps of 11 bytes, starting with the empty one, must be
    // refused rather than partly decoded.
    for (std::size_t length = 0; length < file.size(); length += 11) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(ReadGif(part), DecodeError) << length;
    }
}

// One write-and-read case: bits and samples go into BITSPERSAMPLE and SAMPLESPERPIXEL, and
// tolerance is the per-channel difference SameImage allows.
struct TiffCase {
    const char* name;
    TImageBuffer image;
    int bits, samples;
    output::TTiffCompression compression;
    output::TTiffPhotometric photometric;
    int tolerance;
};

TEST(TiffCodec, RoundTripForEveryCompressionAndDepth) {
    using C = output::TTiffCompression;
    using P = output::TTiffPhotometric;
    TImageBuffer withAlpha = testing_support::Noise(37, 19, 5);
    io_test::AddAlphaRamp(withAlpha);
    const TImageBuffer noise = testing_support::Noise(37, 19, 1);
    const TImageBuffer bilevel = io_test::Bilevel(37, 19);
    std::vector<TiffCase> cases;
    // Twelve cases for each of four general compressions, 12 fax cases and 3 single cases, 63 in
    // all. CMYK allows a difference of 1, and the JPEG cases allow 8 and 24 because JPEG is lossy.
    for (C c : {C::Uncompressed, C::Lzw, C::PackBits, C::Zip}) {
        cases.push_back({"true colour", noise, 8, 3, c, P::RGB, 0});
        cases.push_back({"48-bit", noise, 16, 3, c, P::RGB, 0});
        cases.push_back({"RGBA", withAlpha, 8, 3, c, P::RGB, 0});
        cases.push_back({"grey", io_test::FewColours(37, 19, 256, true), 8, 1, c, P::RGB, 0});
        cases.push_back({"16-bit grey", io_test::FewColours(37, 19, 256, true), 16, 1, c, P::BLACKISZERO, 0});
        cases.push_back({"white is zero grey", io_test::FewColours(37, 19, 256, true), 8, 1, c, P::WHITEISZERO, 0});
        cases.push_back({"256 colours", io_test::FewColours(37, 19, 256), 8, 1, c, P::RGB, 0});
        cases.push_back({"palette asked", io_test::FewColours(37, 19, 200), 8, 3, c, P::RGBPALETTE, 0});
        cases.push_back({"16 colours", io_test::FewColours(37, 19, 16), 4, 1, c, P::RGB, 0});
        cases.push_back({"bilevel", bilevel, 1, 1, c, P::RGB, 0});
        cases.push_back({"CMYK", noise, 8, 3, c, P::CMYK, 1});
        // 8-bit CIELab holds a* and b* in whole units: a channel near 0 beside bright ones moves
        // by up to 12 levels (sRGB's steep curve near black), everything else by 1 or 2.
        cases.push_back({"CIELAB", io_test::Gradient(37, 19), 8, 3, c, P::CIELAB, 12});
    }
    // The fax cases ask for 8 bits and 3 samples, yet expect the bilevel image back exactly and in
    // pf1g, because the expected format follows the source's format.
    for (C c : {C::Ccitt1D, C::G3Fax1D, C::G3Fax2D, C::G4Fax})
        for (P p : {P::RGB, P::BLACKISZERO, P::WHITEISZERO}) cases.push_back({"fax", bilevel, 8, 3, c, p, 0});
    cases.push_back({"one pixel", io_test::Gradient(1, 1), 8, 3, C::Lzw, P::RGB, 0});
    cases.push_back({"JPEG", io_test::Gradient(64, 40), 8, 3, C::Jpeg, P::RGB, 8});
    cases.push_back({"JPEG grey", io_test::FewColours(64, 40, 2, true), 8, 1, C::Jpeg, P::RGB, 24});

    testing_support::TempDir dir;
    for (const TiffCase& c : cases) {
        output::TIOParams o;
        o.BITSPERSAMPLE = c.bits;
        o.SAMPLESPERPIXEL = c.samples;
        o.TIFF_COMPRESSION = c.compression;
        o.TIFF_PHOTOMETINTEPRET = c.photometric;
        const Bytes file = WriteTiff(c.image, o);
        // Labels any failure below with the case name and the numeric compression, since the same
        // names repeat for each compression.
        SCOPED_TRACE(std::string(c.name) + " compression " + std::to_string(static_cast<int>(c.compression)));
        const DecodedImage back = ReadTiff(file);
        const bool oneBit = c.image.PixelFormat() == TPixelFormat::pf1g;
        EXPECT_EQ(back.image.PixelFormat(), oneBit ? TPixelFormat::pf1g : TPixelFormat::pf24RGB);
        EXPECT_TRUE(SameImage(back.image, c.image, c.tolerance));
        if (io_test::HaveTool("tiffinfo")) {
            io_test::Save(dir / "x.tif", file);
            EXPECT_TRUE(io_test::Run("tiffinfo -D " + (dir / "x.tif").string()));
        }
    }
}

// Resolution is checked through the codec's own reader. The text, page and position tags are
// checked only in tiffinfo's printed output, so the rest of the test is skipped without it.
TEST(TiffCodec, TextsPositionPageAndResolutionTags) {
    output::TIOParams o;
    o.TIFF_DOCUMENTNAME = "The document";
    o.TIFF_IMAGEDESCRIPTION = "A description";
    o.TIFF_PAGENAME = "Page A";
    o.TIFF_PAGENUMBER = 2;
    o.TIFF_PAGECOUNT = 5;
    o.TIFF_XPOS = 1.5;
    o.TIFF_YPOS = 0.25;
    o.DPIX = 72;
    o.DPIY = 96;
    const Bytes file = WriteTiff(io_test::Gradient(8, 8), o);
    const DecodedImage back = ReadTiff(file);
    EXPECT_EQ(back.info.dpiX, 72);
    EXPECT_EQ(back.info.dpiY, 96);
    if (!io_test::HaveTool("tiffinfo")) GTEST_SKIP() << "no tiffinfo";
    testing_support::TempDir dir;
    io_test::Save(dir / "x.tif", file);
    // tiffinfo's output is redirected to a file and searched for each expected line, such as "Page
    // Number: 2-5" built from the page number and count.
    ASSERT_EQ(std::system(("tiffinfo " + (dir / "x.tif").string() + " > " + (dir / "info.txt").string()).c_str()), 0);
    const std::string info = testing_support::ReadFile(dir / "info.txt");
    for (const char* want : {"DocumentName: The document", "ImageDescription: A description", "PageName: Page A",
                             "Page Number: 2-5", "Position: 1.5, 0.25", "Resolution: 72, 96 pixels/inch"})
        EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
}

TEST(TiffCodec, RefusesDamagedFiles) {
    const Bytes file = WriteTiff(testing_support::Noise(30, 30, 2), {});
    // Every prefix in steps of 97 bytes must throw DecodeError. Nine bytes of text must also
    // throw, with a non-empty message; if ReadTiff returns instead, FAIL marks the test as failed.
    for (std::size_t length = 0; length < file.size(); length += 97) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(ReadTiff(part), DecodeError) << length;
    }
    try {
        const Bytes text{'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!'};
        ReadTiff(text);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

}  // namespace
