// Metadata kept, kept without location, or removed, checked with exiftool, a reader that
// shares no code with Exiv2: the camera, date, copyright, XMP and IPTC fields survive, GPS and
// place names go when asked, and the fields that describe the picture match the one written.

#include <gtest/gtest.h>

#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <string>

#include "io_test_helpers.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"
#include "output/image_io.h"

namespace {

using output::TImageIO;
using testing_support::TempDir;

// exiftool's short listing of a file, one "[GROUP] Tag: value" a line, every copy of a tag.
std::string ExifTool(const std::filesystem::path& file) {
    const std::string command = "exiftool -S -G0 -a '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

bool Says(const std::string& listing, const std::string& line) {
    return listing.find(line + "\n") != std::string::npos;
}

// A 24 x 16 picture stored turned (orientation 6: shown 16 x 24), with camera, date,
// copyright, GPS, a thumbnail, XMP and IPTC fields.
std::filesystem::path TaggedSource(const TempDir& dir) {
    const auto thumb = dir / "thumb.jpg", source = dir / "source.jpg";
    io_test::Save(thumb, output::codecs::WriteJpeg(io_test::Gradient(8, 8), {}));
    io_test::Save(source, output::codecs::WriteJpeg(io_test::Gradient(24, 16), {}));
    EXPECT_TRUE(
        io_test::Run("exiftool -q -overwrite_original -Make=TestCam -Model=X1 '-DateTimeOriginal=2024:05:01 10:00:00' "
                     "'-Copyright=Jane Doe' -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E "
                     "-GPSAltitude=35 '-XMP-dc:Creator=Jane Doe' -XMP-photoshop:City=Paris -XMP-exif:GPSLatitude=48.85 "
                     "-IPTC:City=Paris '-IPTC:CopyrightNotice=Jane Doe' -Orientation#=6 -ExifImageWidth=24 "
                     "-ExifImageHeight=16 '-ThumbnailImage<=" +
                     thumb.string() + "' '" + source.string() + "'"));
    return source;
}

TEST(PhotoMetadata, KeptWithoutLocationOrRemovedAsAsked) {
    if (!io_test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const auto source = TaggedSource(dir);
    ASSERT_TRUE(Says(ExifTool(source), "[EXIF] GPSLatitudeRef: North"));
    const char* const kept[] = {"[EXIF] Make: TestCam", "[EXIF] Model: X1",
                                "[EXIF] DateTimeOriginal: 2024:05:01 10:00:00", "[EXIF] Copyright: Jane Doe",
                                "[XMP] Creator: Jane Doe"};
    const char* const location[] = {"GPSLatitude", "GPSLongitude", "GPSAltitude", "City"};
    // WebP, AVIF, HEIC and JPEG XL have no place for IPTC: its fields go into the XMP.
    const auto iptcKept = [](const std::string& extension) {
        const bool own = extension == ".jpg" || extension == ".png" || extension == ".tif";
        return own ? "[IPTC] CopyrightNotice: Jane Doe" : "[XMP] Rights: Jane Doe";
    };
    struct Case {
        app::MetadataUse use;
        const char* name;
    };
    for (const Case& c : {Case{app::MetadataUse::Keep, "keep"}, Case{app::MetadataUse::KeepWithoutLocation, "nogps"},
                          Case{app::MetadataUse::Remove, "remove"}}) {
        for (const char* extension : {".jpg", ".png", ".tif", ".webp", ".avif", ".heic", ".jxl"}) {
            const auto target = dir / (std::string(c.name) + extension);
            SCOPED_TRACE(target.filename().string());
            imageops::TImageView view;
            TImageIO io(view);
            io.Upright = true;
            io.Metadata = c.use;
            io.LoadFromFile(source);
            io.SaveToFile(target);
            ASSERT_FALSE(io.Aborting()) << io.AbortReason();
            const std::string listing = ExifTool(target);
            for (const char* line : kept) EXPECT_EQ(Says(listing, line), c.use != app::MetadataUse::Remove) << line;
            EXPECT_EQ(Says(listing, iptcKept(extension)), c.use != app::MetadataUse::Remove);
            for (const char* tag : location)
                EXPECT_EQ(listing.find(std::string(tag) + ":") != std::string::npos, c.use == app::MetadataUse::Keep)
                    << tag;
            // Whatever is said about the picture is about the one written: shown upright, 16 x 24,
            // without the source's thumbnail.
            EXPECT_EQ(listing.find("Orientation: Rotate"), std::string::npos);
            EXPECT_EQ(listing.find("ThumbnailImage"), std::string::npos);
            if (c.use != app::MetadataUse::Remove) {
                EXPECT_TRUE(Says(listing, "[EXIF] ExifImageWidth: 16")) << listing;
                EXPECT_TRUE(Says(listing, "[EXIF] ExifImageHeight: 24"));
            }
        }
    }
}

// The fields come back out of WebP, AVIF, HEIC and JPEG XL files into a JPEG: ours, made with
// the metadata kept, and those of heif-enc and cjxl. Exiv2 0.27 finds none in a HEIC file whose
// items lie after a grid's data (as libheif writes 16 x 24 pictures) nor in cjxl's compressed
// Exif box: the readers hand them over.
TEST(PhotoMetadata, ReadFromWebpAvifHeicAndJpegXlSources) {
    if (!io_test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const auto source = TaggedSource(dir);
    const auto hop = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        imageops::TImageView view;
        TImageIO io(view);
        io.Upright = true;
        io.Metadata = app::MetadataUse::Keep;
        io.LoadFromFile(from);
        io.SaveToFile(to);
        EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    };
    struct Case {
        const char* name;
        const char* tool;  // the command that makes it from the JPEG, or ours
    };
    for (const Case& c : {Case{"ours.webp", nullptr}, Case{"ours.avif", nullptr}, Case{"ours.heic", nullptr},
                          Case{"ours.jxl", nullptr}, Case{"theirs.heic", "heif-enc"}, Case{"theirs.jxl", "cjxl"}}) {
        SCOPED_TRACE(c.name);
        if (!c.tool)
            hop(source, dir / c.name);
        else if (!io_test::HaveTool(c.tool))
            continue;
        else
            ASSERT_TRUE(io_test::Run(std::string(c.tool) + " '" + source.string() + "' " +
                                     (std::string(c.tool) == "heif-enc" ? "-o " : "") + "'" + (dir / c.name).string() +
                                     "'"));
        hop(dir / c.name, dir / "back.jpg");
        const std::string listing = ExifTool(dir / "back.jpg");
        for (const char* line : {"[EXIF] Make: TestCam", "[EXIF] Copyright: Jane Doe"})
            EXPECT_TRUE(Says(listing, line)) << line;
        if (!c.tool) {
            EXPECT_TRUE(Says(listing, "[XMP] Creator: Jane Doe"));
        }
    }
}

// A picture left as stored keeps its orientation where each format's readers look for it: the
// EXIF of WebP, the turn and mirror of AVIF and HEIC, the code stream of JPEG XL. Read back and
// turned upright, it is the picture a viewer shows of the source.
TEST(PhotoMetadata, OrientationOfAPictureLeftAsStoredGoesWhereItsFormatSaysIt) {
    if (!io_test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const auto source = TaggedSource(dir);
    imageops::TImageView upright;
    TImageIO shown(upright);
    shown.Upright = true;
    shown.LoadFromFile(source);
    output::TIOParams lossless;
    lossless.WEBP_LOSSLESS = lossless.AVIF_LOSSLESS = lossless.HEIC_LOSSLESS = lossless.JXL_LOSSLESS = true;
    for (const char* name : {"stored.webp", "stored.avif", "stored.heic", "stored.jxl"}) {
        SCOPED_TRACE(name);
        imageops::TImageView view;
        TImageIO io(view);
        io.Metadata = app::MetadataUse::Keep;
        io.LoadFromFile(source);
        io.Params = lossless;
        io.SaveToFile(dir / name);
        ASSERT_FALSE(io.Aborting()) << io.AbortReason();
        imageops::TImageView back;
        TImageIO reader(back);
        reader.Upright = true;
        reader.LoadFromFile(dir / name);
        ASSERT_FALSE(reader.Aborting()) << reader.AbortReason();
        EXPECT_TRUE(testing_support::SameImage(back.Bitmap(), upright.Bitmap()));
    }
}

// Kept metadata brings the source's resolution with it; removed, the record's stays.
TEST(PhotoMetadata, KeepTakesTheSourcesResolution) {
    if (!io_test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const auto source = dir / "source.jpg";
    output::TIOParams dense;
    dense.DPIX = dense.DPIY = 240;
    io_test::Save(source, output::codecs::WriteJpeg(io_test::Gradient(8, 8), dense));
    ASSERT_TRUE(io_test::Run("exiftool -q -overwrite_original -Make=TestCam '" + source.string() + "'"));
    for (const app::MetadataUse use : {app::MetadataUse::Keep, app::MetadataUse::Remove}) {
        imageops::TImageView view;
        TImageIO io(view);
        io.Metadata = use;
        io.LoadFromFile(source);
        io.Params = {};  // as a run puts its own record in place
        io.SaveToFile(dir / "out.png");
        const auto back = output::codecs::ReadPng(io_test::Load(dir / "out.png"));
        EXPECT_NEAR(back.info.dpiX, use == app::MetadataUse::Keep ? 240 : 300, 0.5);
    }
}

// XMP larger than a JPEG segment (64 KB), which a PNG holds and Exiv2 refuses to put into a
// JPEG: the JPEG is written without the metadata and says so; the PNG keeps it.
TEST(PhotoMetadata, MetadataThatCannotBeWrittenIsLeftOutNotThePicture) {
    TempDir dir;
    const auto source = dir / "large-xmp.png";
    {
        const output::codecs::Bytes png = output::codecs::WritePng(io_test::Gradient(16, 8), {});
        auto image = Exiv2::ImageFactory::open(png.data(), static_cast<long>(png.size()));
        image->xmpData()["Xmp.dc.source"] = std::string(70000, 'x');
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        io_test::Save(source, output::codecs::Bytes(written.pData_, written.pData_ + written.size_));
    }
    struct Case {
        const char* target;
        const char* note;
    };
    for (const Case& c :
         {Case{"out.jpg", "metadata left out: Exiv2 cannot write it ("}, Case{"out.png", "metadata kept"}}) {
        SCOPED_TRACE(c.target);
        imageops::TImageView view;
        TImageIO io(view);
        io.Metadata = app::MetadataUse::Keep;
        io.LoadFromFile(source);
        io.SaveToFile(dir / c.target);
        ASSERT_FALSE(io.Aborting()) << io.AbortReason();
        ASSERT_EQ(io.Notes.size(), 1u);
        EXPECT_EQ(io.Notes[0].rfind(c.note, 0), 0u) << io.Notes[0];
        imageops::TImageView back;
        TImageIO reader(back);
        reader.LoadFromFile(dir / c.target);
        EXPECT_EQ(back.Bitmap().Width(), 16);
        EXPECT_EQ(back.Bitmap().Height(), 8);
    }
}

}  // namespace
