/*
 * Checks the JPEG 2000 writer and reader in both the JP2 box container and the bare J2K code
 * stream. The tests cover exact round trips at rate 1.0 for three images in every colour space,
 * the coding choices found in the written bytes, the file size a rate gives, and refusal of
 * truncated or wrong-container input. Each test builds its options through Jpeg2000, and GreyOf
 * gives the picture a grey-scale encode is expected to return.
 */
#include <gtest/gtest.h>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/jpeg2000.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using testing_support::SameImage;
using Space = output::TJ2000ColorSpace;

// Builds the expected result of a grey-scale encode: the image widened to 24-bit RGB, then each
// pixel replaced by RGBToGray of itself, truncated to a byte and copied into all three channels,
// so the comparison stays in RGB.
TImageBuffer GreyOf(const TImageBuffer& image) {
    TImageBuffer grey = imageops::ToRgb24(image);
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) {
            const auto v = static_cast<std::uint8_t>(imageops::RGBToGray(grey.RgbLine(y)[x]));
            grey.RgbLine(y)[x] = imageops::TRGB{v, v, v};
        }
    return grey;
}

// Only the rate and colour space are set; every other option keeps its default.
output::TIOParams Jpeg2000(double rate, Space space) {
    output::TIOParams params;
    params.J2000_RATE = rate;
    params.J2000_COLORSPACE = space;
    return params;
}

TEST(Jpeg2000Codec, LosslessRoundTripInBothContainersAndEveryColourSpace) {
    testing_support::TempDir dir;
    const bool tool = io_test::HaveTool("opj_decompress");
    // Three images by three colour spaces by two containers gives 18 round trips; the outside
    // decoder runs only when opj_decompress is found, and never on the 1 x 1 gradient.
    for (const TImageBuffer& image :
         {testing_support::Noise(37, 19, 3), io_test::Gradient(1, 1), imageops::ToRgb24(io_test::Bilevel(9, 70))})
        for (Space space : {Space::RGB, Space::YCbCr, Space::GrayScale})
            for (bool jp2 : {true, false}) {
                const output::TIOParams o = Jpeg2000(1.0, space);
                const Bytes file = jp2 ? WriteJp2(image, o) : WriteJ2k(image, o);
                const DecodedImage back = jp2 ? ReadJp2(file) : ReadJ2k(file);
                const TImageBuffer want = space == Space::GrayScale ? GreyOf(image) : image;
                EXPECT_TRUE(SameImage(back.image, want)) << static_cast<int>(space) << jp2 << image.Width();
                // Grey files must carry one component and the others three.
                EXPECT_EQ(back.info.samplesPerPixel, space == Space::GrayScale ? 1 : 3);
                if (tool && image.Width() > 1) {
                    const auto path = dir / (jp2 ? "x.jp2" : "x.j2k");
                    io_test::Save(path, file);
                    EXPECT_TRUE(io_test::Run("opj_decompress -i " + path.string() + " -o " + (dir / "x.ppm").string()));
                }
            }
    // Each container is refused by the other's reader.
    EXPECT_THROW(ReadJ2k(WriteJp2(io_test::Gradient(8, 8), {})), DecodeError);
    EXPECT_THROW(ReadJp2(WriteJ2k(io_test::Gradient(8, 8), {})), DecodeError);
}

// Three components are coded through the multiple-component transform (the COD marker's
// last byte), which costs nothing to decoders and gains much; the file still says sRGB.
TEST(Jpeg2000Codec, ColourGoesThroughTheComponentTransform) {
    const TImageBuffer image = testing_support::Noise(40, 30, 4);
    for (Space space : {Space::RGB, Space::YCbCr, Space::GrayScale}) {
        const Bytes file = WriteJp2(image, Jpeg2000(1.0, space));
        const std::string text(file.begin(), file.end());
        const std::size_t cod = text.find("\xFF\x52");
        ASSERT_NE(cod, std::string::npos);
        // cod + 8 skips the two marker bytes, the two length bytes, Scod, the progression order
        // byte and the two-byte layer count.
        EXPECT_EQ(file.at(cod + 8), space == Space::GrayScale ? 0 : 1) << static_cast<int>(space);
        const std::size_t colr = text.find("colr");
        ASSERT_NE(colr, std::string::npos);
        // colr + 10 skips the four type letters, the method, precedence and approximation bytes,
        // and the three high bytes of the big-endian enumerated value, landing on its low byte.
        EXPECT_EQ(file.at(colr + 4 + 3 + 3), space == Space::GrayScale ? 17 : 16) << "enumerated colour space";
    }
}

TEST(Jpeg2000Codec, RateSetsTheCompressedSize) {
    const TImageBuffer image = io_test::Gradient(128, 96);
    // The raw size is 36864 bytes, so at rate 0.1 the file may be at most 36864 × 0.1 × 1.1 + 200
    // ≈ 4255 bytes.
    const std::size_t raw = static_cast<std::size_t>(128) * 96 * 3;
    for (double rate : {0.5, 0.1, 0.02}) {
        const Bytes file = WriteJp2(image, Jpeg2000(rate, Space::YCbCr));
        EXPECT_LE(file.size(), raw * rate * 1.1 + 200) << rate;
        const DecodedImage back = ReadJp2(file);
        // The tolerance is 6 levels at rates 0.5 and 0.1, and 40 at 0.02.
        EXPECT_TRUE(SameImage(back.image, image, rate >= 0.1 ? 6 : 40)) << rate;
    }
    const TImageBuffer noise = testing_support::Noise(64, 64, 2);
    // On noise, rate 1.0 must give a larger file than rate 0.5.
    EXPECT_GT(WriteJp2(noise, Jpeg2000(1.0, Space::RGB)).size(), WriteJp2(noise, Jpeg2000(0.5, Space::RGB)).size());
}

TEST(Jpeg2000Codec, DamagedFilesAreRefused) {
    const Bytes file = WriteJp2(testing_support::Noise(40, 40, 1), {});
    // The step is a ninth of the size plus one, so the whole file is never tried; a 900-byte file
    // is cut at 0, 101, 202 and so on up to 808.
    for (std::size_t length = 0; length < file.size(); length += file.size() / 9 + 1) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            ReadJp2(part);
            ADD_FAILURE() << length;
        } catch (const DecodeError& error) {
            // Each refusal must carry a non-empty message.
            EXPECT_STRNE(error.what(), "");
        }
    }
}

}  // namespace
