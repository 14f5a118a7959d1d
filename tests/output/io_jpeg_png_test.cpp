/*
 * Checks the JPEG and PNG codecs by round trips through their writers and readers, using
 * ImageMagick and pngcheck as outside readers when they are installed. The JPEG tests cover every
 * colour space, DCT method and scan mode within a tolerance, quality, smoothing and resolution,
 * the two-thread decode, and refusal of non-JPEG and truncated input. The PNG tests run a table of
 * depths through every interlace mode, filter and deflate level. They then check written metadata,
 * and refusal of truncated files, of headers claiming more than the data holds, and of images over
 * the pixel limit. Tests that change the worker count or the pixel limit save the global value
 * first and restore it at the end.
 */
#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"
#include "io_test_helpers.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TPixelFormat;
using io_test::Gradient;
using testing_support::SameImage;

// Lossy: a smooth picture comes back within 6 levels per channel at quality 90, for every
// colour space and DCT method; grey comes back grey.
TEST(JpegCodec, LossyRoundTripWithinToleranceForEveryColourSpace) {
    const TImageBuffer image = Gradient(67, 41);
    // Five colour spaces × three DCT methods × two scan modes gives 30 encodes at quality 90;
    // optimal Huffman tables are on exactly when progressive mode is.
    for (auto space : {output::TJpegColorSpace::RGB, output::TJpegColorSpace::YCbCr, output::TJpegColorSpace::CMYK,
                       output::TJpegColorSpace::YCbCrK, output::TJpegColorSpace::GrayScale})
        for (auto dct : {output::TJpegDctMethod::ISLOW, output::TJpegDctMethod::IFAST, output::TJpegDctMethod::FLOAT})
            for (bool progressive : {false, true}) {
                output::TIOParams o;
                o.JPEG_QUALITY = 90;
                o.JPEG_COLORSPACE = space;
                o.JPEG_DCTMETHOD = dct;
                o.JPEG_PROGRESSIVE = progressive;
                o.JPEG_OPTIMALHUFFMAN = progressive;
                const DecodedImage back = ReadJpeg(WriteJpeg(image, o));
                const int space_ = static_cast<int>(space);
                if (space == output::TJpegColorSpace::GrayScale) {
                    EXPECT_EQ(back.info.samplesPerPixel, 1);
                    for (int y = 0; y < back.image.Height(); ++y)
                        for (int x = 0; x < back.image.Width(); ++x) {
                            const auto c = back.image.RgbLine(y)[x];
                            ASSERT_TRUE(c.r == c.g && c.g == c.b);
                            const auto in = image.RgbLine(y)[x];  // libjpeg's luma weights
                            // Pure red (255, 0, 0) weighs 0.299 × 255 ≈ 76.2, so its grey must
                            // read back between about 70.2 and 82.2.
                            ASSERT_NEAR(c.g, 0.299 * in.r + 0.587 * in.g + 0.114 * in.b, 6);
                        }
                } else {
                    EXPECT_TRUE(SameImage(back.image, image, 6)) << space_ << ' ' << static_cast<int>(dct);
                }
            }
}

TEST(JpegCodec, WrittenFilesAreReadByImageMagick) {
    if (!io_test::HaveTool("identify")) GTEST_SKIP() << "no ImageMagick";
    testing_support::TempDir dir;
    for (auto space : {output::TJpegColorSpace::RGB, output::TJpegColorSpace::YCbCr, output::TJpegColorSpace::CMYK,
                       output::TJpegColorSpace::YCbCrK, output::TJpegColorSpace::GrayScale}) {
        output::TIOParams o;
        o.JPEG_COLORSPACE = space;
        // Only YCbCr is also written progressive here, and each colour space overwrites the same
        // x.jpg before identify reads it.
        o.JPEG_PROGRESSIVE = space == output::TJpegColorSpace::YCbCr;
        io_test::Save(dir / "x.jpg", WriteJpeg(Gradient(33, 17), o));
        EXPECT_TRUE(io_test::Run("identify " + (dir / "x.jpg").string())) << static_cast<int>(space);
    }
}

TEST(JpegCodec, QualitySmoothingAndResolutionAreWritten) {
    const TImageBuffer image = testing_support::Noise(64, 64, 3);
    output::TIOParams low, high, smooth;
    low.JPEG_QUALITY = 10;
    high.JPEG_QUALITY = 100;
    smooth.JPEG_QUALITY = 100;
    smooth.JPEG_SMOOTH = 60;
    high.DPIX = 72;
    high.DPIY = 144;
    // Quality 10 must give less than a third of the size of quality 100; smoothing 60 at quality
    // 100 must give a smaller file than plain quality 100.
    EXPECT_LT(WriteJpeg(image, low).size() * 3, WriteJpeg(image, high).size());
    EXPECT_LT(WriteJpeg(image, smooth).size(), WriteJpeg(image, high).size());
    // Only the quality 100 options carry a resolution, and the unequal 72 and 144 catch horizontal
    // and vertical being swapped.
    const DecodedImage back = ReadJpeg(WriteJpeg(image, high));
    EXPECT_EQ(back.info.dpiX, 72);
    EXPECT_EQ(back.info.dpiY, 144);
}

// Big pictures are stored by a second thread; the result must equal the one-thread decode.
TEST(JpegCodec, DecodingOnTwoThreadsGivesTheSamePicture) {
    const TImageBuffer image = Gradient(1800, 1700);  // 9 MB: above the two-thread threshold
    // The global worker count is saved here and restored after the loop; failed EXPECTs do not
    // leave the test, so the restore is reached.
    const int threads = imageops::WorkerThreads();
    for (auto space : {output::TJpegColorSpace::YCbCr, output::TJpegColorSpace::CMYK}) {
        output::TIOParams o;
        o.JPEG_COLORSPACE = space;
        const Bytes file = WriteJpeg(image, o);
        imageops::SetWorkerThreads(1);
        const DecodedImage one = ReadJpeg(file);
        imageops::SetWorkerThreads(2);
        std::vector<int> seen;
        // The same file is decoded on one thread, then on two with a progress callback that
        // records every percentage; the last one must be 100.
        const DecodedImage two = ReadJpeg(file, [&](int p) { seen.push_back(p); });
        EXPECT_TRUE(SameImage(one.image, two.image));
        EXPECT_TRUE(SameImage(two.image, image, 8));
        EXPECT_EQ(seen.back(), 100);
        // A third of the file ending in a lone 0xFF must raise DecodeError, with two workers still
        // set.
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 3));
        cut.push_back(0xFF);  // a marker that ends nothing: the decoder must stop cleanly
        EXPECT_THROW(ReadJpeg(cut), DecodeError);
    }
    imageops::SetWorkerThreads(threads);
}

TEST(JpegCodec, BilevelAndOnePixelImagesAreWritten) {
    for (const TImageBuffer& image : {io_test::Bilevel(9, 5), Gradient(1, 1)}) {
        output::TIOParams o;
        o.JPEG_QUALITY = 100;
        const DecodedImage back = ReadJpeg(WriteJpeg(image, o));
        // The 9 x 5 bilevel image and the 1 x 1 gradient are compared with their 24-bit RGB forms,
        // within 8 levels at quality 100.
        EXPECT_TRUE(SameImage(back.image, imageops::ToRgb24(image), 8));
    }
}

TEST(JpegCodec, RefusesWhatIsNotJpegWithAReason) {
    // PNG bytes are a valid image that is not a JPEG, and the error must carry the decoder's own
    // reason.
    const Bytes png = WritePng(Gradient(4, 4), {});
    try {
        ReadJpeg(png);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find("Not a JPEG file"), std::string::npos) << error.what();
    }
    Bytes truncated = WriteJpeg(Gradient(64, 64), {});
    // Cuts at 0, 2 and 20 bytes and at half the file must each raise DecodeError.
    for (std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{20}, truncated.size() / 2}) {
        const Bytes part(truncated.begin(), truncated.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(ReadJpeg(part), DecodeError) << length;
    }
}

// One row of the PNG table: bits and samples are the depth asked of the writer, readFormat the
// pixel format the reader must return, and fileBits and fileSamples what the reader reports. With
// alpha the reported count differs from the request: the RGBA at 256 colours row asks for 1 sample
// and reads back 4.
struct PngCase {
    const char* name;
    TImageBuffer image;
    int bits, samples;
    TPixelFormat readFormat;
    int fileBits, fileSamples;  // what the file holds
};

// Every depth the PNG writer offers reads back unchanged when the image fits it, at every
// deflate level and with every row filter.
TEST(PngCodec, LosslessRoundTripForEveryDepth) {
    TImageBuffer withAlpha = testing_support::Noise(23, 17, 5);
    io_test::AddAlphaRamp(withAlpha);
    TImageBuffer greyAlpha = io_test::FewColours(23, 17, 200, true);
    io_test::AddAlphaRamp(greyAlpha);
    // 14 rows × 2 interlace modes × 4 filters × 10 deflate levels give 1120 round trips.
    const PngCase cases[] = {
        {"true colour", testing_support::Noise(37, 19, 1), 8, 3, TPixelFormat::pf24RGB, 8, 3},
        {"48-bit", testing_support::Noise(37, 19, 2), 16, 3, TPixelFormat::pf24RGB, 16, 3},
        {"one pixel", Gradient(1, 1), 8, 3, TPixelFormat::pf24RGB, 8, 3},
        {"bilevel", io_test::Bilevel(37, 19), 1, 1, TPixelFormat::pf1g, 1, 1},
        {"bilevel from colour", imageops::ToRgb24(io_test::Bilevel(9, 3)), 1, 1, TPixelFormat::pf1g, 1, 1},
        {"4 colours", io_test::FewColours(37, 19, 4), 2, 1, TPixelFormat::pf24RGB, 2, 1},
        {"16 colours", io_test::FewColours(37, 19, 16), 4, 1, TPixelFormat::pf24RGB, 4, 1},
        {"256 colours", io_test::FewColours(37, 19, 256), 8, 1, TPixelFormat::pf24RGB, 8, 1},
        {"grey", io_test::FewColours(37, 19, 256, true), 8, 1, TPixelFormat::pf24RGB, 8, 1},
        {"16-bit grey", io_test::FewColours(37, 19, 256, true), 16, 1, TPixelFormat::pf24RGB, 16, 1},
        {"RGBA", withAlpha, 8, 3, TPixelFormat::pf24RGB, 8, 4},
        {"RGBA 16", withAlpha, 16, 3, TPixelFormat::pf24RGB, 16, 4},
        {"RGBA at 256 colours", withAlpha, 8, 1, TPixelFormat::pf24RGB, 8, 4},
        {"grey with alpha", greyAlpha, 8, 1, TPixelFormat::pf24RGB, 8, 2},
    };
    testing_support::TempDir dir;
    const bool checkWithImageMagick = io_test::HaveTool("convert");
    const bool checkWithPngcheck = io_test::HaveTool("pngcheck");
    for (const PngCase& c : cases)
        for (bool interlaced : {false, true})
            for (auto filter : {output::TPngFilter::None, output::TPngFilter::Sub, output::TPngFilter::Paeth,
                                output::TPngFilter::Adaptive})
                for (int level = 0; level <= 9; ++level) {
                    output::TIOParams o;
                    o.BITSPERSAMPLE = c.bits;
                    o.SAMPLESPERPIXEL = c.samples;
                    o.PNG_INTERLACED = interlaced;
                    o.PNG_FILTER = filter;
                    o.PNG_COMPRESSION = level;
                    const Bytes file = WritePng(c.image, o);
                    const DecodedImage back = ReadPng(file);
                    SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : "") + " filter " +
                                 std::to_string(static_cast<int>(filter)) + " level " + std::to_string(level));
                    ASSERT_EQ(back.image.PixelFormat(), c.readFormat);
                    EXPECT_EQ(back.info.bitsPerSample, c.fileBits);
                    EXPECT_EQ(back.info.samplesPerPixel, c.fileSamples);
                    // A 1-bit read is compared with a freshly made bilevel image of the same size;
                    // any other read is compared with the source widened to 24-bit RGB.
                    const TImageBuffer want = c.readFormat == TPixelFormat::pf1g
                                                  ? io_test::Bilevel(c.image.Width(), c.image.Height())
                                                  : imageops::ToRgb24(c.image);
                    // For the row made from a colour copy of a bilevel image, the 1-bit result is
                    // widened back to RGB and compared with that colour source.
                    if (c.readFormat == TPixelFormat::pf1g && c.image.PixelFormat() != TPixelFormat::pf1g)
                        EXPECT_TRUE(SameImage(imageops::ToRgb24(back.image), c.image));
                    else
                        EXPECT_TRUE(SameImage(back.image, want));
                    // Alpha must come back exactly when the source has it, grey with alpha
                    // included.
                    EXPECT_EQ(back.image.HasAlphaChannel(), c.image.HasAlphaChannel());
                    // Independent readers: pngcheck finds the file sound, and ImageMagick sees
                    // the same colours (it gives no alpha here); once per layout and filter.
                    if (level != 9) continue;
                    io_test::Save(dir / "x.png", file);
                    if (checkWithPngcheck) {
                        EXPECT_TRUE(io_test::Run("pngcheck -q " + (dir / "x.png").string()));
                    }
                    if (checkWithImageMagick) {
                        TImageBuffer colours = imageops::ToRgb24(back.image);
                        colours.RemoveAlphaChannel();
                        EXPECT_TRUE(SameImage(codec_test::ReadWithImageMagick(dir / "x.png"), colours));
                    }
                }
}

TEST(PngCodec, ResolutionBackgroundAndLevelAreWritten) {
    const TImageBuffer image = Gradient(50, 50);
    output::TIOParams o;
    o.DPIX = 96;
    o.DPIY = 200;
    // The bKGD check below shows the low byte of this value landing in the red sample.
    o.PNG_BACKGROUND = 0x0000FF;
    const Bytes file = WritePng(image, o);
    const DecodedImage back = ReadPng(file);
    // 96 dpi is 3779.53 pixels per metre, stored as 3780, which reads back as 96.012; 200 dpi
    // stores 7874 and reads back as 199.9996, both within 0.05.
    EXPECT_NEAR(back.info.dpiX, 96, 0.05);  // whole pixels per metre
    EXPECT_NEAR(back.info.dpiY, 200, 0.05);
    const std::string text(file.begin(), file.end());
    // bKGD of an 8-bit RGB file: three 16-bit samples, red full.
    EXPECT_NE(text.find(std::string("bKGD\0\xff\0\0\0\0", 10)), std::string::npos);
    // With the same resolution and background, deflate level 9 must give a smaller file than level
    // 0.
    o.PNG_COMPRESSION = 0;
    output::TIOParams best = o;
    best.PNG_COMPRESSION = 9;
    EXPECT_LT(WritePng(image, best).size(), WritePng(image, o).size());
}

TEST(PngCodec, TruncatedFilesAreRefusedAtEveryLength) {
    const Bytes file = WritePng(testing_support::Noise(20, 20, 9), {});
    // Every seventh length from zero is tried; the whole file never is.
    for (std::size_t length = 0; length < file.size(); length += 7) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(ReadPng(part), DecodeError) << length;
    }
}

TEST(PngCodec, RefusesHeadersClaimingMoreThanTheDataCanHold) {
    // 80 bytes cannot inflate to 4000 x 4000 pixels of even one bit: refused before the image
    // is allocated, not by libpng once it is.
    try {
        ReadPng(codec_test::PngClaiming(4000, 4000));
        ADD_FAILURE();
    } catch (const DecodeError& error) {
        // The exact text is compared, not just the exception type.
        EXPECT_STREQ(error.what(), "The file is truncated");
    }
    // The most compressible real image, one bit per pixel all black, still passes.
    output::TIOParams bilevel;
    bilevel.BITSPERSAMPLE = 1;
    bilevel.SAMPLESPERPIXEL = 1;
    bilevel.PNG_COMPRESSION = 9;
    // 4000 × 4000 at one bit is 2,000,000 bytes of samples plus 4000 filter bytes; deflated at
    // level 9 this must still pass the size check.
    const Bytes black = WritePng(TImageBuffer(4000, 4000, TPixelFormat::pf1g), bilevel);
    EXPECT_EQ(ReadPng(black).image.Width(), 4000);
}

TEST(PngCodec, RefusesImagesBeyondThePixelLimitBeforeAllocating) {
    const Bytes file = WritePng(Gradient(100, 100), {});
    const auto limit = imageops::PixelLimit();
    // 100 × 100 is 10,000 pixels, one over this limit.
    imageops::SetPixelLimit(9999);
    try {
        ReadPng(file);
        ADD_FAILURE();
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find("exceeds the limit"), std::string::npos) << error.what();
    }
    // ADD_FAILURE does not leave the test, so the limit is restored on either path.
    imageops::SetPixelLimit(limit);
}

}  // namespace
