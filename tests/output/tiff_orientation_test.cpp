// A TIFF's orientation tag says how to show the stored raster; reading gives the raster as
// stored, row 0 first and column 0 leftmost, whatever the tag and the file's layout.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/tiff.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TRGB;
using testing_support::SameImage;

// Both sizes are odd. 37 is not a multiple of 8 or 16, so bilevel rows and edge tiles carry
// padding, and 19 is not a multiple of the 4 rows per strip.
constexpr int kWidth = 37, kHeight = 19;

// Every stored pixel names its position: red = x, green = y.
TRGB Stored(int x, int y) { return TRGB{77, static_cast<std::uint8_t>(y * 12), static_cast<std::uint8_t>(x * 6)}; }
// The set bits shift with each row, so any flipped or swapped axis changes the pattern.
bool StoredBit(int x, int y) { return (x + 2 * y) % 3 == 0; }

enum class Layout { Contiguous, Planar, Tiled, Sixteen, Bilevel };

// Writes a 37-by-19 file through libtiff in the given layout with the orientation tag set, but
// always stores the samples in plain raster order. Then it returns the file's bytes.
Bytes WriteTiffWith(const testing_support::TempDir& dir, Layout layout, int orientation) {
    const auto path = dir / "x.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const bool bilevel = layout == Layout::Bilevel, sixteen = layout == Layout::Sixteen;
    const int samples = bilevel ? 1 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : sixteen ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout == Layout::Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    const auto sample = [&](int x, int y, int s) {
        const TRGB c = Stored(x, y);
        return s == 0 ? c.r : s == 1 ? c.g : c.b;
    };
    if (layout == Layout::Tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        // Only 8-bit contiguous RGB is written in tiles: 16 by 16 pixels of 3 bytes.
        std::vector<std::uint8_t> tile(16 * 16 * 3);
        for (int ty = 0; ty < kHeight; ty += 16)
            for (int tx = 0; tx < kWidth; tx += 16) {
                // The tile grid is 3 by 2, covering 48 by 32, and samples outside 37 by 19 are
                // filled with 0.
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        for (int s = 0; s < 3; ++s)
                            tile[(y * 16 + x) * 3 + s] =
                                tx + x < kWidth && ty + y < kHeight ? sample(tx + x, ty + y, s) : 0;
                TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
            }
    } else {
        // Four rows per strip gives five strips, the last holding 3 rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
        // For separate planes TIFFScanlineSize covers one plane. That is 37 bytes planar, 111 for
        // 8-bit RGB, 222 for 16-bit RGB and 5 for bilevel, where 37 bits round up to 5 bytes.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
        for (int plane = 0; plane < (layout == Layout::Planar ? 3 : 1); ++plane)
            for (int y = 0; y < kHeight; ++y) {
                // Bilevel rows are built by OR-ing bits, so the row must start from zero each
                // time.
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < kWidth; ++x) {
                    if (bilevel) {
                        // Bits are packed most significant first; for example, x 9 sets mask 0x40
                        // in byte 1.
                        if (StoredBit(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                    } else if (layout == Layout::Planar) {
                        row[x] = sample(x, y, plane);
                    } else {
                        for (int s = 0; s < 3; ++s) {
                            const int v = sample(x, y, s);
                            if (sixteen) {
                                row[(x * 3 + s) * 2] = static_cast<std::uint8_t>(v);  // v * 257, little-endian
                                row[(x * 3 + s) * 2 + 1] = static_cast<std::uint8_t>(v);
                            } else {
                                row[x * 3 + s] = static_cast<std::uint8_t>(v);
                            }
                        }
                    }
                }
                // The plane number selects the sample plane for separate planes and is 0
                // otherwise.
                TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane));
            }
    }
    // The file is closed before it is loaded, so all of it is on disk when read back.
    TIFFClose(tif);
    return io_test::Load(path);
}

TImageBuffer StoredPicture(bool bilevel) {
    TImageBuffer picture(kWidth, kHeight, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Under min-is-black a set bit is white, so it compares as 255.
            const std::uint8_t v = StoredBit(x, y) ? 255 : 0;
            picture.RgbLine(y)[x] = bilevel ? TRGB{v, v, v} : Stored(x, y);
        }
    return picture;
}

// libtiff's RGBA reader, which reads the layouts our row readers do not, turns orientations
// 2-4 upright and mirrors 5-8; turning pictures upright is a step of its own, after reading.
TEST(TiffOrientation, EveryOrientationReadsInStoredOrder) {
    testing_support::TempDir dir;
    // Five layouts times eight orientations make 40 files, each overwriting the same path.
    for (Layout layout : {Layout::Contiguous, Layout::Planar, Layout::Tiled, Layout::Sixteen, Layout::Bilevel})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const DecodedImage back = ReadTiff(WriteTiffWith(dir, layout, orientation));
            // The read image is converted to 24-bit RGB first, so that bilevel and 16-bit results
            // compare against the 8-bit expected picture.
            EXPECT_TRUE(SameImage(imageops::ToRgb24(back.image), StoredPicture(layout == Layout::Bilevel)))
                << "layout " << static_cast<int>(layout) << ", orientation " << orientation;
        }
}

}  // namespace
