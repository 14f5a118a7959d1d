// Colour profiles: read from every format that holds one, written back unchanged where the
// output can hold one, converted to sRGB where it cannot or where the run asks for sRGB, and
// a CMYK JPEG converted through its own profile. Expected colours come from LittleCMS's own
// transforms, set up here apart from the program's.

#include <gtest/gtest.h>
#include <lcms2.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "icc_fixtures.h"
#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"
#include "output/codecs/profile_embed.h"
#include "output/image_io.h"

namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;
using output::TImageIO;
using output::codecs::Bytes;
using testing_support::SameImage;
using testing_support::TempDir;

using icc_fixtures::AdobeLikeProfile;
using icc_fixtures::Describe;
using icc_fixtures::GreyProfile;
using icc_fixtures::Profile;
using icc_fixtures::Saved;

// Colours everywhere in the cube, saturated ones included, at most 256 of them so that a
// palette format keeps each one.
TImageBuffer Colourful() {
    TImageBuffer image(16, 16, TPixelFormat::pf24RGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.RgbLine(y)[x] = TRGB{static_cast<std::uint8_t>((x * 5 + y) % 4 * 85),
                                       static_cast<std::uint8_t>(y * 17), static_cast<std::uint8_t>(x * 17)};
    return image;
}

// The picture as LittleCMS converts it from the profile to sRGB, in red-green-blue byte order.
TImageBuffer LittleCmsSrgb(const TImageBuffer& image, const Bytes& icc) {
    const Profile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    TImageBuffer out(image.Width(), image.Height(), TPixelFormat::pf24RGB);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB c = image.RgbLine(y)[x];
            const std::uint8_t in[3] = {c.r, c.g, c.b};
            std::uint8_t converted[3];
            cmsDoTransform(transform, in, converted, 1);
            out.RgbLine(y)[x] = TRGB{converted[2], converted[1], converted[0]};
        }
    cmsDeleteTransform(transform);
    return out;
}

int MaxDifference(const TImageBuffer& a, const TImageBuffer& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TRGB p = a.RgbLine(y)[x], q = b.RgbLine(y)[x];
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return worst;
}

// A PNG of the picture, tagged with the profile when one is given.
std::filesystem::path Source(const TempDir& dir, const TImageBuffer& image, const Bytes& icc,
                             const output::TIOParams& params = {}) {
    Bytes file = output::codecs::WritePng(image, params);
    EXPECT_TRUE(icc.empty() || output::codecs::EmbedProfile(output::codecs::WritePng, file, icc));
    io_test::Save(dir / "source.png", file);
    return dir / "source.png";
}

struct Written {
    TImageBuffer image;
    Bytes profile;
    std::vector<std::string> notes;  // the writing's
};

// Loads the source and writes it under `name` with the policy, then reads the output back.
Written Convert(const std::filesystem::path& source, const std::filesystem::path& target, app::ColourProfiles policy,
                const output::TIOParams& params = {}) {
    imageops::TImageView view;
    TImageIO io(view);
    io.Profiles = policy;
    io.LoadFromFile(source);
    EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    io.Params = params;
    io.SaveToFile(target);
    EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    imageops::TImageView back;
    TImageIO reader(back);
    reader.LoadFromFile(target);
    EXPECT_FALSE(reader.Aborting()) << target << ": " << reader.AbortReason();
    return {imageops::ToRgb24(back.Bitmap()), reader.Profile, io.Notes};
}

// The settings that make WebP, AVIF, HEIC and JPEG XL files keep every pixel; the other formats
// take no notice of them.
output::TIOParams LosslessModernFormats() {
    output::TIOParams params;
    params.WEBP_LOSSLESS = params.AVIF_LOSSLESS = params.HEIC_LOSSLESS = params.JXL_LOSSLESS = true;
    return params;
}

// Every level once, as a grey picture.
TImageBuffer GreyRamp() {
    TImageBuffer image(16, 16, TPixelFormat::pf24RGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const auto level = static_cast<std::uint8_t>(y * 16 + x);
            image.RgbLine(y)[x] = TRGB{level, level, level};
        }
    return image;
}

// The settings with which PNG, JPEG, TIFF and JPEG 2000 files of a grey picture are grey.
output::TIOParams GreyFiles() {
    output::TIOParams params = LosslessModernFormats();
    params.SAMPLESPERPIXEL = 1;
    params.JPEG_COLORSPACE = output::TJpegColorSpace::GrayScale;
    params.JPEG_QUALITY = 100;
    params.J2000_COLORSPACE = output::TJ2000ColorSpace::GrayScale;
    return params;
}

TEST(ColourProfiles, KeptProfileGoesIntoEveryFormatThatHoldsOneAndOthersAreConverted) {
    const Bytes adobe = AdobeLikeProfile();
    const TImageBuffer picture = Colourful();
    const TImageBuffer inSrgb = LittleCmsSrgb(picture, adobe);
    TempDir dir;
    const auto source = Source(dir, picture, adobe);
    struct Case {
        const char* name;
        bool holds;     // else the output is the sRGB conversion
        bool lossless;  // compared pixel for pixel
    };
    for (const Case& c : {Case{"out.png", true, true}, Case{"out.jpg", true, false}, Case{"out.tif", true, true},
                          Case{"out.psd", true, true}, Case{"out.jp2", true, true}, Case{"out.webp", true, true},
                          Case{"out.avif", true, true}, Case{"out.heic", true, true}, Case{"out.jxl", true, true},
                          Case{"out.gif", false, true}, Case{"out.bmp", false, true}, Case{"out.pcx", false, true},
                          Case{"out.tga", false, true}, Case{"out.ppm", false, true}, Case{"out.j2k", false, true}}) {
        SCOPED_TRACE(c.name);
        const Written out = Convert(source, dir / c.name, app::ColourProfiles::Keep, LosslessModernFormats());
        if (c.holds) {
            EXPECT_EQ(out.profile, adobe);
            EXPECT_TRUE(!c.lossless || SameImage(out.image, picture));
        } else {
            EXPECT_TRUE(out.profile.empty());
            EXPECT_LE(MaxDifference(out.image, inSrgb), 1);
        }
    }
}

// Several formats from one read (photerra-cli --format gif,png): a format that cannot hold the
// profile must not take it, or the pixels it was made for, from the formats after it.
TEST(ColourProfiles, OneReadWrittenAsSeveralFormatsKeepsTheProfileForEach) {
    const Bytes adobe = AdobeLikeProfile();
    const TImageBuffer picture = Colourful();
    TempDir dir;
    imageops::TImageView view;
    TImageIO io(view);
    io.LoadFromFile(Source(dir, picture, adobe));
    for (const char* name : {"first.gif", "then.png", "last.bmp", "again.tif"}) {
        io.SaveToFile(dir / name);
        ASSERT_FALSE(io.Aborting()) << name << ": " << io.AbortReason();
    }
    for (const char* name : {"then.png", "again.tif"}) {
        SCOPED_TRACE(name);
        imageops::TImageView back;
        TImageIO reader(back);
        reader.LoadFromFile(dir / name);
        EXPECT_EQ(reader.Profile, adobe);
        EXPECT_TRUE(SameImage(imageops::ToRgb24(back.Bitmap()), picture));
    }
    imageops::TImageView bmp;
    TImageIO bmpReader(bmp);
    bmpReader.LoadFromFile(dir / "last.bmp");
    EXPECT_LE(MaxDifference(imageops::ToRgb24(bmp.Bitmap()), LittleCmsSrgb(picture, adobe)), 1);
}

TEST(ColourProfiles, ConvertToSrgbConvertsEveryOutputAndTagsItWhereTheFormatCan) {
    const Bytes adobe = AdobeLikeProfile();
    const TImageBuffer picture = Colourful();
    TempDir dir;
    const auto source = Source(dir, picture, adobe);
    // AVIF, HEIC and JPEG XL files say sRGB in their own colour description, without a profile.
    struct Case {
        const char* name;
        bool tagged;
    };
    for (const Case& c : {Case{"out.png", true}, Case{"out.tif", true}, Case{"out.webp", true}, Case{"out.bmp", false},
                          Case{"out.avif", false}, Case{"out.heic", false}, Case{"out.jxl", false}}) {
        SCOPED_TRACE(c.name);
        const Written out = Convert(source, dir / c.name, app::ColourProfiles::ConvertToSrgb, LosslessModernFormats());
        EXPECT_LE(MaxDifference(out.image, LittleCmsSrgb(picture, adobe)), 1);
        EXPECT_TRUE(out.profile.empty() || output::codecs::IsSrgbProfile(out.profile));
        EXPECT_EQ(out.profile.empty(), !c.tagged);
    }
}

// A grey JPEG cannot take an RGB profile: its greys come from the sRGB picture instead.
TEST(ColourProfiles, GreyOutputOfTaggedPictureIsConvertedFirst) {
    const Bytes adobe = AdobeLikeProfile();
    TImageBuffer picture(8, 8, TPixelFormat::pf24RGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture.RgbLine(y)[x] = TRGB{90, 90, 90};
    TempDir dir;
    output::TIOParams grey;
    grey.JPEG_COLORSPACE = output::TJpegColorSpace::GrayScale;
    grey.JPEG_QUALITY = 100;
    const Written out = Convert(Source(dir, picture, adobe), dir / "grey.jpg", app::ColourProfiles::Keep, grey);
    EXPECT_TRUE(out.profile.empty());
    EXPECT_LE(MaxDifference(out.image, LittleCmsSrgb(picture, adobe)), 1);
}

// Untagged pictures are sRGB: the file is the writer's own, byte for byte, grey ones' too; an
// sRGB profile needs no conversion where it cannot be kept.
TEST(ColourProfiles, UntaggedAndSrgbPicturesKeepTheirPixels) {
    const TImageBuffer picture = Colourful();
    TempDir dir;
    for (const app::ColourProfiles policy : {app::ColourProfiles::Keep, app::ColourProfiles::ConvertToSrgb})
        for (const char* name : {"plain.jpg", "plain.webp", "plain.avif", "plain.heic", "plain.jxl"}) {
            SCOPED_TRACE(name);
            Convert(Source(dir, picture, {}), dir / name, policy);
            EXPECT_EQ(io_test::Load(dir / name), output::codecs::FindFormat(name)->writer(picture, {}, {}));
        }
    const Written gif =
        Convert(Source(dir, picture, output::codecs::SrgbProfile()), dir / "srgb.gif", app::ColourProfiles::Keep);
    EXPECT_TRUE(SameImage(gif.image, picture));
    const TImageBuffer ramp = GreyRamp();
    for (const app::ColourProfiles policy : {app::ColourProfiles::Keep, app::ColourProfiles::ConvertToSrgb})
        for (const char* name : {"grey.png", "grey.jpg", "grey.tif"}) {
            SCOPED_TRACE(name);
            Convert(Source(dir, ramp, {}, GreyFiles()), dir / name, policy, GreyFiles());
            EXPECT_EQ(io_test::Load(dir / name), output::codecs::FindFormat(name)->writer(ramp, GreyFiles(), {}));
        }
}

TEST(ColourProfiles, ProfileFacts) {
    const Bytes adobe = AdobeLikeProfile();
    EXPECT_EQ(output::codecs::SpaceOfProfile(adobe), output::codecs::ProfileSpace::Rgb);
    EXPECT_EQ(output::codecs::ProfileDescription(adobe), "Adobe RGB (1998)");
    EXPECT_FALSE(output::codecs::IsSrgbProfile(adobe));
    EXPECT_TRUE(output::codecs::IsSrgbProfile(output::codecs::SrgbProfile()));
    // sRGB's primaries with a plain gamma of 2.2 are not sRGB.
    const cmsCIExyYTRIPLE srgbPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const Profile nearly(cmsCreateRGBProfile(&d65, &srgbPrimaries, curves));
    cmsFreeToneCurve(gamma);
    EXPECT_FALSE(output::codecs::IsSrgbProfile(Saved(nearly.get())));
    // A grey profile passes on its tone curve alone.
    EXPECT_EQ(output::codecs::SpaceOfProfile(icc_fixtures::SrgbGreyProfile()), output::codecs::ProfileSpace::Grey);
    EXPECT_TRUE(output::codecs::IsSrgbProfile(icc_fixtures::SrgbGreyProfile()));
    for (const double plain : {1.0, 1.8, 2.2}) EXPECT_FALSE(output::codecs::IsSrgbProfile(GreyProfile(plain, "")));
    const Bytes junk(300, 7);
    EXPECT_EQ(output::codecs::SpaceOfProfile(junk), output::codecs::ProfileSpace::Other);
    EXPECT_EQ(output::codecs::SpaceOfProfile({}), output::codecs::ProfileSpace::Other);
}

// A profile of several APP2 segments comes back whole, and an independent reader finds the
// same bytes in each format's file: ImageMagick in JPEG, PNG and TIFF, exiftool in WebP, AVIF
// and HEIC, and for JPEG XL (whose profile is coded with the picture) exiftool in the PNG that
// djxl decodes it to.
TEST(ColourProfiles, LargeProfilesAndIndependentReaders) {
    const Bytes large = AdobeLikeProfile(30000);
    ASSERT_GT(large.size(), 2u * 65519u);
    const TImageBuffer picture = Colourful();
    TempDir dir;
    const auto source = Source(dir, picture, large);
    struct Case {
        const char* name;
        std::vector<const char*> tools;
        const char* extract;  // {out} the file, {icc} the profile extracted, {png} room for a decoded copy
    };
    const Case cases[] = {
        {"big.jpg", {"convert"}, "convert {out} {icc}"},
        {"big.png", {"convert"}, "convert {out} {icc}"},
        {"big.tif", {"convert"}, "convert {out} {icc}"},
        {"big.webp", {"exiftool"}, "(exiftool -b -icc_profile {out} > {icc})"},
        {"big.avif", {"exiftool"}, "(exiftool -b -icc_profile {out} > {icc})"},
        {"big.heic", {"exiftool"}, "(exiftool -b -icc_profile {out} > {icc})"},
        {"big.jxl", {"djxl", "exiftool"}, "djxl {out} {png} && (exiftool -b -icc_profile {png} > {icc})"},
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(source, dir / c.name, app::ColourProfiles::Keep, LosslessModernFormats()).profile, large);
        if (!std::ranges::all_of(c.tools, [](const char* tool) { return io_test::HaveTool(tool); })) continue;
        std::string command = c.extract;
        for (const auto& [field, file] :
             {std::pair{"{out}", std::string(c.name)}, std::pair{"{icc}", std::string("x.icc")},
              std::pair{"{png}", std::string("x.png")}})
            for (std::size_t at; (at = command.find(field)) != std::string::npos;)
                command.replace(at, std::string(field).size(), "'" + (dir / file).string() + "'");
        ASSERT_TRUE(io_test::Run(command)) << command;
        EXPECT_EQ(io_test::Load(dir / "x.icc"), large);
        ++checked;
    }
    if (checked < static_cast<int>(std::size(cases))) GTEST_SKIP() << "ImageMagick, exiftool or djxl is not installed";
}

// The mean difference of two pictures' samples, in levels.
double MeanDifference(const TImageBuffer& a, const TImageBuffer& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TRGB p = a.RgbLine(y)[x], q = b.RgbLine(y)[x];
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.Width() * a.Height());
}

// A lossy JPEG XL file codes its colours in the format's own perceptual space and keeps the
// profile beside them; read back, they are in the profile's colours again, saturated ones
// outside sRGB too (a decoder clipping to sRGB on the way misses the greens by 140 levels), and
// agree with what djxl gives (linear sRGB, 8 bits, so a few levels apart in the shadows).
TEST(ColourProfiles, LossyJpegXlComesBackInItsProfilesColours) {
    const Bytes adobe = AdobeLikeProfile();
    const TImageBuffer picture = io_test::Gradient(64, 48);
    TempDir dir;
    const Written out = Convert(Source(dir, picture, adobe), dir / "lossy.jxl", app::ColourProfiles::Keep);
    EXPECT_EQ(out.profile, adobe);
    EXPECT_LE(MaxDifference(out.image, picture), 40);
    EXPECT_LE(MeanDifference(out.image, picture), 2.0);
    if (!io_test::HaveTool("djxl") || !io_test::HaveTool("convert")) GTEST_SKIP() << "djxl or ImageMagick is missing";
    io_test::Save(dir / "srgb.icc", output::codecs::SrgbProfile());
    const auto path = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
    ASSERT_TRUE(io_test::Run("djxl " + path("lossy.jxl") + " " + path("linear.png")));
    ASSERT_TRUE(io_test::Run("convert " + path("linear.png") + " -profile " + path("srgb.icc") + " -depth 8 " +
                             path("djxl.png")));
    const TImageBuffer theirs = imageops::ToRgb24(output::codecs::ReadPng(io_test::Load(dir / "djxl.png")).image);
    const TImageBuffer ours = LittleCmsSrgb(out.image, adobe);
    EXPECT_LE(MaxDifference(ours, theirs), 12);
    EXPECT_LE(MeanDifference(ours, theirs), 1.0);
}

// ---- CMYK ----

// A CMYK profile whose inks mix unlike the plain formula (cyan weaker, a lighter black),
// so a reader that ignores it gives other colours.
Bytes CmykProfile() {
    const Profile lab(cmsCreateLab4Profile(nullptr));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    const Profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 2.1);  // stored as a lut16, which takes a bare table
    cmsSetDeviceClass(profile.get(), cmsSigInputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const double c = in[0] / 65535.0 * 0.7, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0 * 0.8;
            const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
            cmsCIELab colour;
            cmsDoTransform(cargo, rgb, &colour, 1);
            cmsFloat2LabEncodedV2(out, &colour);
            return 1;
        },
        toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    Describe(profile.get(), "Test press");
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    return Saved(profile.get());
}

// The file's CMYK samples as libjpeg decodes them, and whether Adobe's marker inverts them.
std::vector<std::uint8_t> RawCmyk(const Bytes& file, bool& inverted) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> samples(std::size_t{info.output_width} * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + std::size_t{info.output_scanline} * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    inverted = info.saw_Adobe_marker != 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

// APP2 segments right after the start of image, as a CMYK file from elsewhere has them.
Bytes WithIccSegments(Bytes file, const Bytes& icc) {
    Bytes segment = {0xFF, 0xE2, static_cast<std::uint8_t>((icc.size() + 16) >> 8),
                     static_cast<std::uint8_t>((icc.size() + 16) & 255)};
    for (const char ch : std::string("ICC_PROFILE", 12)) segment.push_back(static_cast<std::uint8_t>(ch));
    segment.push_back(1);
    segment.push_back(1);
    segment.insert(segment.end(), icc.begin(), icc.end());
    file.insert(file.begin() + 2, segment.begin(), segment.end());
    return file;
}

TEST(ColourProfiles, CmykJpegIsConvertedThroughItsProfile) {
    const Bytes press = CmykProfile();
    ASSERT_LT(press.size(), 65000u);
    output::TIOParams cmyk;
    cmyk.JPEG_COLORSPACE = output::TJpegColorSpace::CMYK;
    TImageBuffer picture = Colourful();
    picture.RgbLine(0)[0] = TRGB{255, 255, 255};
    const Bytes file = WithIccSegments(output::codecs::WriteJpeg(picture, cmyk), press);
    bool inverted = false;
    const std::vector<std::uint8_t> samples = RawCmyk(file, inverted);
    ASSERT_TRUE(inverted);

    const Profile source(cmsOpenProfileFromMem(press.data(), static_cast<cmsUInt32Number>(press.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_CMYK_8_REV, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(transform, nullptr);
    TImageBuffer expected(16, 16, TPixelFormat::pf24RGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t rgb[3];
            cmsDoTransform(transform, samples.data() + (y * 16 + x) * 4, rgb, 1);
            expected.RgbLine(y)[x] = TRGB{rgb[2], rgb[1], rgb[0]};
        }
    cmsDeleteTransform(transform);

    const output::codecs::DecodedImage decoded = output::codecs::ReadJpeg(file);
    EXPECT_TRUE(decoded.info.iccProfile.empty());  // the pixels are sRGB now
    EXPECT_LE(MaxDifference(decoded.image, expected), 1);
    // No ink is white whichever way the samples are stored.
    const TRGB white = decoded.image.RgbLine(0)[0];
    EXPECT_GE(std::min({white.r, white.g, white.b}), 250);
    // Without the profile the plain formula gives visibly other colours.
    const output::codecs::DecodedImage plain = output::codecs::ReadJpeg(output::codecs::WriteJpeg(picture, cmyk));
    EXPECT_GT(MaxDifference(plain.image, expected), 20);
}

// ---- Grey ----

// Each channel's level as LittleCMS converts it from the grey profile to sRGB: for a grey
// picture its sRGB greys.
TImageBuffer LittleCmsSrgbFromGrey(const TImageBuffer& image, const Bytes& icc) {
    const Profile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    TImageBuffer out(image.Width(), image.Height(), TPixelFormat::pf24RGB);
    const auto converted = [&](std::uint8_t level, int channel) {
        std::uint8_t rgb[3];
        cmsDoTransform(transform, &level, rgb, 1);
        return rgb[channel];
    };
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB c = image.RgbLine(y)[x];
            out.RgbLine(y)[x] = TRGB{converted(c.b, 2), converted(c.g, 1), converted(c.r, 0)};
        }
    cmsDeleteTransform(transform);
    return out;
}

bool Noted(const Written& out, const std::string& note) {
    return std::ranges::find(out.notes, note) != out.notes.end();
}

// Kept, a grey profile goes into the grey files that can hold it, byte for byte; a file written
// as colour, or of a format without a grey profile, gets the picture converted to sRGB.
TEST(ColourProfiles, GreyProfileIsKeptInGreyFilesAndConvertedForOthers) {
    const TImageBuffer ramp = GreyRamp();
    TempDir dir;
    struct Case {
        const char* name;
        bool greyFile;  // written with GreyFiles(), else as colour
        bool holds;     // else the output is the sRGB conversion
        bool lossless;  // compared level for level
    };
    for (const Bytes& grey : {GreyProfile(1.8, "Gray Gamma 1.8"), GreyProfile(1.0, "Linear grey")}) {
        const std::string name = output::codecs::ProfileDescription(grey);
        SCOPED_TRACE(name);
        const auto source = Source(dir, ramp, grey, GreyFiles());
        const TImageBuffer inSrgb = LittleCmsSrgbFromGrey(ramp, grey);
        for (const Case& c : {Case{"grey.png", true, true, true}, Case{"grey.jpg", true, true, false},
                              Case{"grey.tif", true, true, true}, Case{"grey.jp2", true, true, true},
                              Case{"colour.png", false, false, true}, Case{"colour.tif", false, false, true},
                              Case{"grey.bmp", true, false, true}, Case{"grey.gif", true, false, true},
                              Case{"grey.webp", true, false, true}, Case{"grey.jxl", true, false, true}}) {
            SCOPED_TRACE(c.name);
            const Written out = Convert(source, dir / c.name, app::ColourProfiles::Keep,
                                        c.greyFile ? GreyFiles() : LosslessModernFormats());
            EXPECT_EQ(Noted(out, "converted to sRGB from " + name), !c.holds);
            if (c.holds) {
                EXPECT_EQ(out.profile, grey);
                EXPECT_TRUE(!c.lossless || SameImage(out.image, ramp));
            } else {
                EXPECT_TRUE(out.profile.empty() || output::codecs::IsSrgbProfile(out.profile));
                EXPECT_LE(MaxDifference(out.image, inSrgb), 1);
            }
        }
    }
}

// Converted, a grey picture gets sRGB's greys and stays grey; a profile with sRGB's own tone
// curve changes nothing.
TEST(ColourProfiles, ConvertToSrgbGivesGreyPicturesSrgbGreys) {
    const TImageBuffer ramp = GreyRamp();
    TempDir dir;
    struct Case {
        Bytes profile;
        bool converts;
    };
    for (const Case& c : {Case{GreyProfile(1.8, "Gray Gamma 1.8"), true}, Case{GreyProfile(1.0, "Linear grey"), true},
                          Case{icc_fixtures::SrgbGreyProfile(), false}}) {
        const std::string name = output::codecs::ProfileDescription(c.profile);
        SCOPED_TRACE(name);
        const auto source = Source(dir, ramp, c.profile, GreyFiles());
        const TImageBuffer expected = c.converts ? LittleCmsSrgbFromGrey(ramp, c.profile) : ramp;
        for (const char* target : {"grey.png", "grey.tif", "grey.bmp"}) {
            SCOPED_TRACE(target);
            const Written out = Convert(source, dir / target, app::ColourProfiles::ConvertToSrgb, GreyFiles());
            EXPECT_LE(MaxDifference(out.image, expected), c.converts ? 1 : 0);
            EXPECT_EQ(Noted(out, "converted to sRGB from " + name), c.converts);
            EXPECT_TRUE(out.profile.empty());  // sRGB's profile is an RGB one
        }
        EXPECT_EQ(output::codecs::ReadPng(io_test::Load(dir / "grey.png")).info.samplesPerPixel, 1);
    }
}

// A filter that colours a grey picture leaves its grey profile behind it: every channel goes
// from the profile's tone curve to sRGB's.
TEST(ColourProfiles, GreyPictureColouredAfterReadingIsConvertedChannelByChannel) {
    const Bytes grey = GreyProfile(1.8, "Gray Gamma 1.8");
    TempDir dir;
    for (const app::ColourProfiles policy : {app::ColourProfiles::Keep, app::ColourProfiles::ConvertToSrgb}) {
        imageops::TImageView view;
        TImageIO io(view);
        io.Profiles = policy;
        io.LoadFromFile(Source(dir, GreyRamp(), grey, GreyFiles()));
        ASSERT_EQ(io.Profile, grey);
        view.Bitmap() = Colourful();
        io.Params = GreyFiles();
        io.SaveToFile(dir / "coloured.png");
        ASSERT_FALSE(io.Aborting()) << io.AbortReason();
        const output::codecs::DecodedImage back = output::codecs::ReadPng(io_test::Load(dir / "coloured.png"));
        EXPECT_LE(MaxDifference(imageops::ToRgb24(back.image), LittleCmsSrgbFromGrey(Colourful(), grey)), 1);
    }
}

// The program's own readers hand a grey profile over with a grey picture alone: on a colour one
// it is taken for a mistake, and the picture for untagged.
TEST(ColourProfiles, GreyProfileBelongsToGreyPicturesOnly) {
    const Bytes grey = GreyProfile(1.8, "Gray Gamma 1.8");
    struct Case {
        const char* name;
        TImageBuffer picture;
        output::TIOParams params;
        bool kept;
    };
    TempDir dir;
    for (const Case& c :
         {Case{"grey.jpg", GreyRamp(), GreyFiles(), true}, Case{"colour.jpg", Colourful(), {}, false}}) {
        SCOPED_TRACE(c.name);
        io_test::Save(dir / c.name, WithIccSegments(output::codecs::WriteJpeg(c.picture, c.params), grey));
        imageops::TImageView view;
        TImageIO io(view);
        io.LoadFromFile(dir / c.name);
        ASSERT_FALSE(io.Aborting()) << io.AbortReason();
        EXPECT_EQ(io.Profile.empty(), !c.kept);
    }
}

}  // namespace
