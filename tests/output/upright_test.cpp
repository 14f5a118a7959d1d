// Pictures whose file records an EXIF orientation are turned upright on loading when asked,
// and come in stored order otherwise; a damaged EXIF block costs the orientation alone.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <utility>
#include <vector>

#include "exif_fixtures.h"
#include "io_test_helpers.h"
#include "output/codecs/exif.h"
#include "output/codecs/jpeg.h"
#include "output/image_io.h"

namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;
using output::TImageIO;
using output::codecs::Bytes;
using output::codecs::ByteView;
using namespace exif_fixtures;
using testing_support::SameImage;

// Where the pixel shown at (x, y) is stored, for a stored raster of width w and height h,
// straight from the definitions of the eight orientations.
std::pair<int, int> StoredAt(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

bool Sideways(int orientation) { return orientation >= 5; }

// shown(x, y) = stored(StoredAt(x, y)), colour and alpha.
TImageBuffer Shown(const TImageBuffer& stored, int orientation) {
    const int w = stored.Width(), h = stored.Height();
    TImageBuffer shown(Sideways(orientation) ? h : w, Sideways(orientation) ? w : h, TPixelFormat::pf24RGB);
    if (stored.HasAlphaChannel()) shown.GetAlphaChannel();
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const auto [sx, sy] = StoredAt(orientation, x, y, w, h);
            shown.RgbLine(y)[x] = stored.RgbLine(sy)[sx];
            if (stored.HasAlphaChannel())
                shown.GetAlphaChannel().ScanLine(y)[x] = stored.AlphaChannel()->ScanLine(sy)[sx];
        }
    return shown;
}

// The raster a file of this orientation stores so that it shows as `upright`.
TImageBuffer StoredFor(const TImageBuffer& upright, int orientation) {
    const int w = Sideways(orientation) ? upright.Height() : upright.Width();
    const int h = Sideways(orientation) ? upright.Width() : upright.Height();
    TImageBuffer stored(w, h, TPixelFormat::pf24RGB);
    if (upright.HasAlphaChannel()) stored.GetAlphaChannel();
    for (int y = 0; y < upright.Height(); ++y)
        for (int x = 0; x < upright.Width(); ++x) {
            const auto [sx, sy] = StoredAt(orientation, x, y, w, h);
            stored.RgbLine(sy)[sx] = upright.RgbLine(y)[x];
            if (upright.HasAlphaChannel())
                stored.GetAlphaChannel().ScanLine(sy)[sx] = upright.AlphaChannel()->ScanLine(y)[x];
        }
    return stored;
}

Bytes TiffWith(const testing_support::TempDir& dir, const TImageBuffer& stored, int orientation) {
    const auto path = dir / "made.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, stored.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, stored.Height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stored.Width()) * 3);
    for (int y = 0; y < stored.Height(); ++y) {
        for (int x = 0; x < stored.Width(); ++x) {
            const TRGB c = stored.RgbLine(y)[x];
            row[static_cast<std::size_t>(x) * 3] = c.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
    return io_test::Load(path);
}

TImageBuffer LoadFile(const std::filesystem::path& path, bool upright) {
    imageops::TImageView view;
    TImageIO io(view);
    io.Upright = upright;
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    return view.Bitmap();
}

// Every stored pixel names its place (red = x, green = y), so a wrong turn or flip shows.
TImageBuffer Asymmetric(bool alpha) {
    TImageBuffer picture(23, 14, TPixelFormat::pf24RGB);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.RgbLine(y)[x] = TRGB{90, static_cast<std::uint8_t>(y * 18), static_cast<std::uint8_t>(x * 11)};
    if (alpha) io_test::AddAlphaRamp(picture);
    return picture;
}

TEST(Upright, EveryOrientationOfJpegPngAndTiff) {
    testing_support::TempDir dir;
    enum class Kind { Jpeg, Png, Tiff };
    for (const Kind kind : {Kind::Jpeg, Kind::Png, Kind::Tiff}) {
        const TImageBuffer upright = Asymmetric(kind == Kind::Png);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const TImageBuffer stored = StoredFor(upright, orientation);
            const Bytes exif = ExifBlock(orientation);
            const auto path = dir / (kind == Kind::Jpeg ? "o.jpg" : kind == Kind::Png ? "o.png" : "o.tif");
            io_test::Save(path, kind == Kind::Jpeg  ? JpegWith(stored, exif)
                                : kind == Kind::Png ? PngWith(stored, exif)
                                                    : TiffWith(dir, stored, orientation));
            const std::string where = path.filename().string() + ", orientation " + std::to_string(orientation);

            const TImageBuffer asStored = LoadFile(path, false);
            const TImageBuffer turned = LoadFile(path, true);
            // JPEG is lossy: its upright picture is its own stored pixels put in place.
            EXPECT_TRUE(SameImage(turned, Shown(asStored, orientation))) << where;
            if (kind == Kind::Jpeg) continue;
            EXPECT_TRUE(SameImage(asStored, stored)) << where;
            EXPECT_TRUE(SameImage(turned, upright)) << where;
        }
    }
}

TEST(Upright, DamagedExifCostsTheOrientationAlone) {
    const Bytes good = ExifBlock(6);
    EXPECT_EQ(output::codecs::ExifOrientation(good), 6);
    EXPECT_EQ(output::codecs::ExifOrientation(ExifBlock(8, true)), 8);
    Bytes prefixed{'E', 'x', 'i', 'f', 0, 0};
    prefixed.insert(prefixed.end(), good.begin(), good.end());
    EXPECT_EQ(output::codecs::ExifOrientation(prefixed), 6);

    // Every cut of the block, an out-of-range value, a wrong type, a directory past the end and
    // one that claims more entries than there are.
    for (std::size_t size = 0; size < good.size() - 4; ++size)
        EXPECT_EQ(output::codecs::ExifOrientation(ByteView(good.data(), size)), 1) << size << " bytes";
    EXPECT_EQ(output::codecs::ExifOrientation(ExifBlock(9)), 1);
    EXPECT_EQ(output::codecs::ExifOrientation(ExifBlock(6, false, 4)), 1);
    Bytes farAway = good;
    farAway[4] = 0xF0;
    EXPECT_EQ(output::codecs::ExifOrientation(farAway), 1);
    Bytes tooMany = good;
    tooMany[8] = 0xFF;
    tooMany[9] = 0xFF;
    tooMany[10] = 0x01;  // the first tag is no longer the orientation
    EXPECT_EQ(output::codecs::ExifOrientation(tooMany), 1);

    // The picture itself still loads, in stored order.
    testing_support::TempDir dir;
    const TImageBuffer picture = Asymmetric(false);
    io_test::Save(dir / "cut.jpg", JpegWith(picture, Bytes(good.begin(), good.begin() + 12)));
    io_test::Save(dir / "plain.jpg", output::codecs::WriteJpeg(picture, {}, {}));
    EXPECT_TRUE(SameImage(LoadFile(dir / "cut.jpg", true), LoadFile(dir / "plain.jpg", true)));
}

}  // namespace
