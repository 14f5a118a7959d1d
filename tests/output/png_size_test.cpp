#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "output/codecs/palette_reduce.h"
#include "output/codecs/png.h"

namespace {

using namespace codec_test;
using output::TPngFilter;
using output::codecs::ReducePalette;
using output::codecs::WritePng;

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// The rows as libpng itself writes them through zlib, at the same level and filter: 8-bit RGB,
// or palette indices when a palette is given. Empty when libpng fails.
Bytes LibpngFile(int width, int height, const std::vector<png_bytep>& rows, const std::vector<png_color>& palette,
                 int filters, int level) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The bytes of the compressed image data: the IDAT chunks' contents.
std::size_t IdatBytes(const Bytes& file) {
    std::size_t total = 0;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        file.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT")
            total += length;
        at += length + 12;
    }
    return total;
}

// Large flat areas with a few hard edges.
TImageBuffer Flat(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    static const TRGB kColours[] = {{30, 60, 90}, {250, 250, 250}, {0, 128, 255}, {200, 40, 40}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.RgbLine(y)[x] = kColours[(x / 50 + y / 40) % 4];
    return image;
}

// A photograph's grain of standard deviation `grain` over a smooth picture, as a scan or a
// high-ISO shot has it, below a flat band `flat` rows high. Large enough that the writer judges
// it by samples: zlib's stream is the smaller at the finer grain, libdeflate's at the coarser.
TImageBuffer Grainy(int width, int height, double grain, int flat) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, grain);
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto value = [&](int base) {
                return static_cast<std::uint8_t>(std::clamp(static_cast<int>(base + noise(random)), 0, 255));
            };
            image.RgbLine(y)[x] =
                y < flat ? TRGB{90, 120, 150} : TRGB{value(40 + x / 6), value(60 + (x + y) / 12), value(200 - y / 5)};
        }
    return image;
}

// Our image data is never larger than zlib's at the same level and filter, on the kinds of
// picture where one compressor or the other does best.
TEST(PngCompression, NoLargerThanZlibAtTheSameLevel) {
    struct Case {
        const char* name;
        TImageBuffer image;
        bool palette;
    };
    const Case cases[] = {
        {"flat colours", Flat(300, 200), false},
        {"gradient", Gradient(300, 200), false},
        {"noise", testing_support::Noise(300, 200, 4), false},
        {"palette", Flat(300, 200), true},
        {"dithered palette", Gradient(300, 200), true},
        {"fine grain", Grainy(1024, 720, 6, 0), false},
        {"coarse grain", Grainy(1024, 720, 12, 0), false},
        {"coarse grain below a flat band", Grainy(1024, 720, 12, 120), false},
    };
    struct Filter {
        TPngFilter ours;
        int libpng;  // for true colour; palette rows are not filtered by either under Adaptive
    };
    const Filter filters[] = {{TPngFilter::None, PNG_FILTER_NONE},
                              {TPngFilter::Sub, PNG_FILTER_SUB},
                              {TPngFilter::Paeth, PNG_FILTER_PAETH},
                              {TPngFilter::Adaptive, PNG_ALL_FILTERS}};
    for (const Case& c : cases) {
        const int width = c.image.Width(), height = c.image.Height();
        std::vector<std::uint8_t> samples;
        std::vector<png_color> palette;
        output::TIOParams params;
        if (c.palette) {
            params.BITSPERSAMPLE = 8;
            params.SAMPLESPERPIXEL = 1;
            const auto reduced = ReducePalette(c.image, 256);
            samples = reduced.indices;
            for (const TRGB& colour : reduced.palette) palette.push_back(png_color{colour.r, colour.g, colour.b});
        } else {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const TRGB colour = c.image.RgbLine(y)[x];
                    samples.insert(samples.end(), {colour.r, colour.g, colour.b});
                }
        }
        const std::size_t rowBytes = samples.size() / static_cast<std::size_t>(height);
        std::vector<png_bytep> rows;
        for (int y = 0; y < height; ++y) rows.push_back(samples.data() + rowBytes * static_cast<std::size_t>(y));
        for (const Filter& filter : filters)
            for (int level : {1, 5, 9}) {
                params.PNG_FILTER = filter.ours;
                params.PNG_COMPRESSION = level;
                const int libpngFilter =
                    c.palette && filter.ours == TPngFilter::Adaptive ? PNG_FILTER_NONE : filter.libpng;
                const Bytes zlibs = LibpngFile(width, height, rows, palette, libpngFilter, level);
                ASSERT_FALSE(zlibs.empty());
                EXPECT_LE(IdatBytes(WritePng(c.image, params)), IdatBytes(zlibs))
                    << c.name << ", filter " << static_cast<int>(filter.ours) << ", level " << level;
            }
    }
}

}  // namespace
