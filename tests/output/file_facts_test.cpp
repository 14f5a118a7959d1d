#include "output/file_facts.h"

#include <gtest/gtest.h>

#include <vector>

#include "exif_fixtures.h"
#include "icc_fixtures.h"
#include "io_test_helpers.h"
#include "output/codecs/bmp.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/heif.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"
#include "output/codecs/profile_embed.h"
#include "output/codecs/tiff.h"
#include "test_support.h"

namespace {

using imageops::PictureSize;
using output::codecs::Bytes;

TEST(ReadJpegReduced, TakesTheSmallestScaleThatStillFillsTheSide) {
    struct Case {
        int width, height, side;
        int wantWidth, wantHeight;
    };
    for (const Case& c :
         {Case{1600, 1200, 96, 200, 150}, Case{600, 400, 96, 150, 100}, Case{600, 400, 200, 300, 200},
          Case{601, 401, 76, 76, 51}, Case{100, 80, 96, 100, 80}, Case{1, 1, 96, 1, 1}, Case{640, 480, 0, 640, 480}}) {
        const imageops::TRGB colour{40, 160, 220};
        const Bytes file = output::codecs::WriteJpeg(testing_support::Solid(c.width, c.height, colour), {}, {});
        const output::codecs::DecodedImage reduced = output::codecs::ReadJpegReduced(file, c.side);
        EXPECT_EQ(reduced.image.Width(), c.wantWidth) << c.width << 'x' << c.height << " to " << c.side;
        EXPECT_EQ(reduced.image.Height(), c.wantHeight) << c.width << 'x' << c.height << " to " << c.side;
        // A scaled inverse DCT keeps a flat colour flat.
        const imageops::TRGB pixel = reduced.image.RgbLine(reduced.image.Height() / 2)[reduced.image.Width() / 2];
        EXPECT_NEAR(pixel.r, colour.r, 3);
        EXPECT_NEAR(pixel.g, colour.g, 3);
        EXPECT_NEAR(pixel.b, colour.b, 3);
    }
}

TEST(ReadFileFacts, ThumbnailsFitTheSquareAndKeepTheProportion) {
    struct Case {
        const char* name;
        Bytes file;
        bool upright;
        PictureSize stored;
        int thumbWidth, thumbHeight;
    };
    const auto picture = [](int width, int height) { return io_test::Gradient(width, height); };
    const Case cases[] = {
        {"large.jpg", output::codecs::WriteJpeg(picture(1600, 1200), {}, {}), true, {1600, 1200}, 96, 72},
        {"small.jpg", output::codecs::WriteJpeg(picture(50, 30), {}, {}), true, {50, 30}, 50, 30},
        {"wide.png", output::codecs::WritePng(picture(1000, 10), {}, {}), true, {1000, 10}, 96, 1},
        {"tall.png", output::codecs::WritePng(picture(200, 300), {}, {}), true, {200, 300}, 64, 96},
        {"dot.bmp", output::codecs::WriteBmp(picture(1, 1), {}, {}), true, {1, 1}, 1, 1},
        // Decoded in the worker process; its header is read here.
        {"small.heic", output::codecs::WriteHeic(picture(50, 30), {}, {}), true, {50, 30}, 50, 30},
        // The size is the file's; the thumbnail is turned as the previews show the picture.
        {"turned.jpg",
         exif_fixtures::JpegWith(picture(200, 100), exif_fixtures::ExifBlock(6)),
         true,
         {200, 100},
         48,
         96},
        {"as-stored.jpg",
         exif_fixtures::JpegWith(picture(200, 100), exif_fixtures::ExifBlock(6)),
         false,
         {200, 100},
         96,
         48},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        const std::filesystem::path path = dir.Path() / c.name;
        io_test::Save(path, c.file);
        const output::FileFacts facts = output::ReadFileFacts(path, 96, c.upright);
        EXPECT_EQ(facts.failure, "") << c.name;
        ASSERT_TRUE(facts.size) << c.name;
        EXPECT_EQ(*facts.size, c.stored) << c.name;
        EXPECT_EQ(facts.bytes, c.file.size()) << c.name;
        EXPECT_EQ(facts.thumbnail.Width(), c.thumbWidth) << c.name;
        EXPECT_EQ(facts.thumbnail.Height(), c.thumbHeight) << c.name;
        // Without a thumbnail the header alone gives the size.
        const output::FileFacts header = output::ReadFileFacts(path, 0, c.upright);
        EXPECT_EQ(header.size, facts.size) << c.name;
        EXPECT_TRUE(header.thumbnail.Empty()) << c.name;
    }
}

// The middle pixel of the thumbnail of the picture as each writer stores it: tagged with the
// profile (a JPEG and a PNG) and untagged (a PNG).
struct TaggedThumbnail {
    const char* name;
    bool tagged;
    imageops::TRGB middle;
};
std::vector<TaggedThumbnail> ThumbnailMiddles(const imageops::TImageBuffer& picture, const output::TIOParams& params,
                                              const Bytes& profile) {
    struct Case {
        const char* name;
        output::codecs::WriterFn writer;
        bool tagged;
    };
    testing_support::TempDir dir;
    std::vector<TaggedThumbnail> middles;
    for (const Case& c :
         {Case{"tagged.jpg", output::codecs::WriteJpeg, true}, Case{"tagged.png", output::codecs::WritePng, true},
          Case{"plain.png", output::codecs::WritePng, false}}) {
        Bytes file = c.writer(picture, params, {});
        if (c.tagged) {
            EXPECT_TRUE(output::codecs::EmbedProfile(c.writer, file, profile)) << c.name;
        }
        io_test::Save(dir.Path() / c.name, file);
        const output::FileFacts facts = output::ReadFileFacts(dir.Path() / c.name, 96, true);
        EXPECT_FALSE(facts.thumbnail.Empty()) << c.name;
        if (!facts.thumbnail.Empty())
            middles.push_back(
                {c.name, c.tagged, facts.thumbnail.RgbLine(facts.thumbnail.Height() / 2)[facts.thumbnail.Width() / 2]});
    }
    return middles;
}

// Thumbnails are in sRGB as the previews are: Adobe RGB's values of sRGB's pure green
// (about 144, 255, 60) come back near pure green from a tagged JPEG or PNG, and stay as
// stored in an untagged file.
TEST(ReadFileFacts, ThumbnailsAreConvertedFromTheirColourProfile) {
    const imageops::TImageBuffer picture = testing_support::Solid(40, 30, imageops::TRGB{60, 255, 144});
    for (const TaggedThumbnail& seen : ThumbnailMiddles(picture, {}, icc_fixtures::AdobeLikeProfile())) {
        SCOPED_TRACE(seen.name);
        EXPECT_GE(seen.middle.g, 250);
        if (seen.tagged) {
            EXPECT_LE(seen.middle.r, 20);
            EXPECT_LE(seen.middle.b, 20);
        } else {
            EXPECT_NEAR(seen.middle.r, 144, 3);
            EXPECT_NEAR(seen.middle.b, 60, 3);
        }
    }
}

// Grey pictures with a grey profile too: a linear grey's middle level is sRGB's as LittleCMS
// converts it (about 188) from a tagged grey JPEG or PNG, and stays 128 untagged.
TEST(ReadFileFacts, GreyThumbnailsAreConvertedFromTheirGreyProfile) {
    const imageops::TImageBuffer picture = testing_support::Solid(40, 30, imageops::TRGB{128, 128, 128});
    const Bytes linear = icc_fixtures::GreyProfile(1.0, "Linear grey");
    const icc_fixtures::Profile source(
        cmsOpenProfileFromMem(linear.data(), static_cast<cmsUInt32Number>(linear.size())));
    const icc_fixtures::Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const std::uint8_t middle = 128;
    std::uint8_t converted[3];
    cmsDoTransform(transform, &middle, converted, 1);
    cmsDeleteTransform(transform);
    output::TIOParams grey;
    grey.SAMPLESPERPIXEL = 1;
    grey.JPEG_COLORSPACE = output::TJpegColorSpace::GrayScale;
    for (const TaggedThumbnail& seen : ThumbnailMiddles(picture, grey, linear)) {
        SCOPED_TRACE(seen.name);
        const int want = seen.tagged ? converted[1] : 128;
        for (const int channel : {seen.middle.r, seen.middle.g, seen.middle.b}) EXPECT_NEAR(channel, want, 1);
    }
}

// The size is looked for in the start of the file first; one that lies further in is still found.
TEST(ReadFileFacts, SizesFarIntoTheFileAreFound) {
    const imageops::TImageBuffer noise = testing_support::Noise(1000, 800, 7);
    // A JPEG whose frame header follows 300 KB of application segments.
    Bytes padded = output::codecs::WriteJpeg(noise, {}, {});
    Bytes segments;
    for (int i = 0; i < 5; ++i) {
        const std::size_t length = 60000;
        segments.insert(segments.end(),
                        {0xFF, 0xEF, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)});
        segments.resize(segments.size() + length - 2, 0x20);
    }
    padded.insert(padded.begin() + 2, segments.begin(), segments.end());
    const std::pair<const char*, Bytes> cases[] = {
        {"padded.jpg", padded},
        {"large.jpg", output::codecs::WriteJpeg(noise, {}, {})},
        {"large.tif", output::codecs::WriteTiff(noise, {}, {})},  // the directory after the pixels
    };
    testing_support::TempDir dir;
    for (const auto& [name, file] : cases) {
        ASSERT_GT(file.size(), std::size_t{300000}) << name;
        const std::filesystem::path path = dir.Path() / name;
        io_test::Save(path, file);
        const output::FileFacts facts = output::ReadFileFacts(path, 0, true);
        EXPECT_EQ(facts.failure, "") << name;
        EXPECT_EQ(facts.size, (PictureSize{1000, 800})) << name;
    }
}

TEST(ReadFileFacts, FilesThatDoNotReadSayWhyAndGiveNoThumbnail) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no such file
        const char* failure;   // the start of the reason
    };
    for (const Case& c :
         {Case{"damaged.jpg", "not a picture", "Not a JPEG file"}, Case{"empty.png", "", "The file is empty"},
          Case{"notes.xyz", "text", "Files with the extension \".xyz\" cannot be read"},
          Case{"missing.png", nullptr, "Cannot open file"}}) {
        const std::filesystem::path path = dir.Path() / c.name;
        if (c.contents) testing_support::WriteFile(path, c.contents);
        for (const int side : {96, 0}) {
            const output::FileFacts facts = output::ReadFileFacts(path, side, true);
            EXPECT_EQ(facts.failure.rfind(c.failure, 0), 0u) << c.name << ": " << facts.failure;
            EXPECT_TRUE(facts.thumbnail.Empty()) << c.name;
            EXPECT_EQ(facts.bytes.has_value(), c.contents != nullptr) << c.name;
        }
    }
}

}  // namespace
