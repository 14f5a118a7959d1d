/*
 * Tests the HD Photo codec: noise, a 1 × 1 image, noise with an alpha ramp and a bilevel image as
 * RGB must survive a write and read unchanged, keep whether they have alpha, and keep a 96 × 120
 * DPI resolution. Input that is not HD Photo data must be refused.
 */
#include <gtest/gtest.h>

#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/hdphoto.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using testing_support::SameImage;

// A params record with only the two resolution fields set.
output::TIOParams Resolution(int dpiX, int dpiY) {
    output::TIOParams params;
    params.DPIX = dpiX;
    params.DPIY = dpiY;
    return params;
}

TEST(HdPhotoCodec, LosslessRoundTripWithAndWithoutAlpha) {
    TImageBuffer withAlpha = testing_support::Noise(37, 19, 6);
    io_test::AddAlphaRamp(withAlpha);
    testing_support::TempDir dir;
    for (const TImageBuffer& image : {testing_support::Noise(37, 19, 5), io_test::Gradient(1, 1), withAlpha,
                                      imageops::ToRgb24(io_test::Bilevel(20, 33))}) {
        const Bytes file = WriteHdPhoto(image, Resolution(96, 120));
        const DecodedImage back = ReadHdPhoto(file);
        EXPECT_TRUE(SameImage(back.image, image)) << image.Width();
        EXPECT_EQ(back.image.HasAlphaChannel(), image.HasAlphaChannel());
        // The resolution read back may differ from the one written by up to 0.01.
        EXPECT_NEAR(back.info.dpiX, 96, 0.01);
        EXPECT_NEAR(back.info.dpiY, 120, 0.01);
        // The external decoder is run only on images wider than 1 pixel, and only when it is
        // installed.
        if (image.Width() > 1 && io_test::HaveTool("JxrDecApp")) {
            io_test::Save(dir / "x.wdp", file);
            EXPECT_TRUE(io_test::Run("JxrDecApp -i " + (dir / "x.wdp").string() + " -o " + (dir / "x.bmp").string()));
        }
    }
}

TEST(HdPhotoCodec, RefusesWhatIsNotHdPhoto) {
    // Refused: a short buffer that starts like a little-endian TIFF header, an empty buffer, and
    // the first 40 bytes of a real file.
    EXPECT_THROW(ReadHdPhoto(Bytes{'I', 'I', '*', 0, 1, 2}), DecodeError);
    EXPECT_THROW(ReadHdPhoto(Bytes{}), DecodeError);
    const Bytes file = WriteHdPhoto(io_test::Gradient(40, 40), Resolution(0, 0));
    EXPECT_THROW(ReadHdPhoto(Bytes(file.begin(), file.begin() + 40)), DecodeError);
}

}  // namespace
