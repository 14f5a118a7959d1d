#include "imageops/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageops/byte_lut.h"
#include "imageops/colour_math.h"

namespace imageops {
namespace {

ByteLut OffsetLut(int offset) {
    return MakeLut([offset](int v) { return std::clamp<long long>(static_cast<long long>(v) + offset, 0, 255); });
}

struct RgbMean {
    int r, g, b;
};

// A mean of row means, each division truncating, as the contrast formula expects.
RgbMean RowMeanOfRows(const TImageBuffer& image) {
    const int width = image.Width();
    const int height = image.Height();
    std::vector<int> rowMeans(3 * static_cast<std::size_t>(height));
    ForEachRowBand(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* p = image.ScanLine(y);
            std::int64_t b = 0, g = 0, r = 0;
            for (int x = 0; x < width; ++x, p += 3) {
                b += p[0];
                g += p[1];
                r += p[2];
            }
            int* mean = &rowMeans[3 * static_cast<std::size_t>(y)];
            mean[0] = static_cast<int>(r / width);
            mean[1] = static_cast<int>(g / width);
            mean[2] = static_cast<int>(b / width);
        }
    });
    std::int64_t total[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c) total[c] += rowMeans[3 * static_cast<std::size_t>(y) + static_cast<std::size_t>(c)];
    return {static_cast<int>(total[0] / height), static_cast<int>(total[1] / height),
            static_cast<int>(total[2] / height)};
}

ByteLut ContrastLut(int mean, double factor) {
    return MakeLut([=](int v) { return RoundToByte((v - mean) * factor + mean); });
}

}  // namespace

void AdjustRGB(TImageBuffer& image, int red, int green, int blue, const ProgressFn& progress) {
    if (image.Empty()) return;
    ApplyLuts(image, OffsetLut(red), OffsetLut(green), OffsetLut(blue), progress);
}

void Contrast(TImageBuffer& image, double amount, const ProgressFn& progress) {
    if (image.Empty()) return;
    const double factor = amount >= 0 ? amount / 10 + 1 : 1 - std::sqrt(-amount) / 10;
    const RgbMean mean = RowMeanOfRows(image);
    ApplyLuts(image, ContrastLut(mean.r, factor), ContrastLut(mean.g, factor), ContrastLut(mean.b, factor), progress);
}

void GammaCorrect(TImageBuffer& image, double gamma, TChannelSet channels, const ProgressFn& progress) {
    if (image.Empty()) return;
    const ByteLut curve =
        MakeLut([gamma](int v) { return v == 0 ? 0 : RoundToByte(255 * std::pow(v / 255.0, 1 / gamma)); });
    const ByteLut same = MakeLut([](int v) { return v; });
    ApplyLuts(image, (channels & chRed) ? curve : same, (channels & chGreen) ? curve : same,
              (channels & chBlue) ? curve : same, progress);
}

void ConvertToGray(TImageBuffer& image, const ProgressFn& progress) {
    if (image.Empty() || image.PixelFormat() != TPixelFormat::pf24RGB) return;
    const int width = image.Width();
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* p = image.ScanLine(y);
                for (int x = 0; x < width; ++x, p += 3) {
                    const auto grey = static_cast<std::uint8_t>(RGBToGray(p[2], p[1], p[0]));
                    p[0] = p[1] = p[2] = grey;
                }
            }
        },
        progress);
}

void Negative(TImageBuffer& image, const ProgressFn& progress) {
    if (image.Empty()) return;
    if (image.PixelFormat() == TPixelFormat::pf8p) {
        for (TRGB& c : image.Palette())
            c = {static_cast<std::uint8_t>(255 - c.b), static_cast<std::uint8_t>(255 - c.g),
                 static_cast<std::uint8_t>(255 - c.r)};
        return;
    }
    const int width = image.Width();
    const int bits = image.BitCount();
    // pf32RGB keeps its unused fourth byte; bilevel rows keep their padding bits.
    const bool skipFourth = image.PixelFormat() == TPixelFormat::pf32RGB;
    const std::int64_t fullBytes = static_cast<std::int64_t>(width) * bits / 8;
    const int tailBits = static_cast<int>(static_cast<std::int64_t>(width) * bits % 8);
    const auto tailMask = static_cast<std::uint8_t>(0xFF00 >> tailBits);
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* p = image.ScanLine(y);
                if (skipFourth) {
                    for (std::int64_t i = 0; i < fullBytes; i += 4)
                        for (int c = 0; c < 3; ++c) p[i + c] = static_cast<std::uint8_t>(~p[i + c]);
                } else {
                    for (std::int64_t i = 0; i < fullBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
                }
                if (tailBits) p[fullBytes] ^= tailMask;
            }
        },
        progress);
}

}  // namespace imageops
