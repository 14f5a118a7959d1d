#include "imageops/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "imageops/bgr_block_masks.h"
#include "imageops/byte_lut.h"
#include "imageops/colour_math.h"
#include "imageops/cpu_paths.h"

namespace imageops {
namespace {

ByteLut OffsetLut(int offset) {
    return MakeLut([offset](int v) { return std::clamp<long long>(static_cast<long long>(v) + offset, 0, 255); });
}

struct RgbMean {
    int r, g, b;
};

// Loops over interleaved blue, green, red bytes vectorize only with the byte shuffles of
// AVX2, so each such loop is an always-inlined body built twice: plain and for AVX2.

// Sums of the blue, green and red values of one row. 48 lanes hold 16 whole pixels, so each
// lane adds up one channel and the loop vectorizes; a lane is flushed before 65536 × 255
// could overflow it.
[[gnu::always_inline]] inline void RowSums(const std::uint8_t* p, int width, std::int64_t sums[3]) {
    constexpr int kLanes = 48;
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(width);
    std::int64_t i = 0;
    while (bytes - i >= kLanes) {
        std::uint32_t lanes[kLanes] = {};
        const std::int64_t stop = i + std::min<std::int64_t>((bytes - i) / kLanes, 65536) * kLanes;
        for (; i < stop; i += kLanes)
            for (int j = 0; j < kLanes; ++j) lanes[j] += p[i + j];
        for (int j = 0; j < kLanes; ++j) sums[j % 3] += lanes[j];
    }
    for (; i < bytes; ++i) sums[i % 3] += p[i];
}

void RowSumsPlain(const std::uint8_t* p, int width, std::int64_t sums[3]) { RowSums(p, width, sums); }

#ifdef __x86_64__
[[gnu::target("avx2,fma")]] void RowSumsAvx2(const std::uint8_t* p, int width, std::int64_t sums[3]) {
    RowSums(p, width, sums);
}

// The same sums with AVX-512: each channel's bytes are picked by mask and added up eight at a
// time by the sum-of-absolute-differences instruction, which holds the pass to the speed of
// reading the picture.
[[gnu::target("avx512f,avx512bw")]] void RowSumsAvx512(const std::uint8_t* p, int width, std::int64_t sums[3]) {
    const std::ptrdiff_t bytes = 3 * static_cast<std::ptrdiff_t>(width);
    const __m512i zero = _mm512_setzero_si512();
    __m512i acc[3] = {zero, zero, zero};
    std::ptrdiff_t i = 0;
    for (int phase = 0; i + 64 <= bytes; i += 64, phase = phase == 2 ? 0 : phase + 1) {
        const __m512i v = _mm512_loadu_si512(p + i);
        for (int c = 0; c < 3; ++c)
            acc[c] =
                _mm512_add_epi64(acc[c], _mm512_sad_epu8(_mm512_maskz_mov_epi8(kBgrBlockMasks[phase][c], v), zero));
    }
    for (int c = 0; c < 3; ++c) {
        alignas(64) std::int64_t lanes[8];
        _mm512_store_si512(lanes, acc[c]);
        for (const std::int64_t lane : lanes) sums[c] += lane;
    }
    for (; i < bytes; ++i) sums[i % 3] += p[i];
}
#endif

void RowSumsBest(const std::uint8_t* p, int width, std::int64_t sums[3]) {
#ifdef __x86_64__
    if (UseVectorIsa(VectorIsa::Avx512Bw)) return RowSumsAvx512(p, width, sums);
    if (UseVectorIsa(VectorIsa::Avx2)) return RowSumsAvx2(p, width, sums);
#endif
    RowSumsPlain(p, width, sums);
}

// A mean of row means, each division truncating, as the contrast formula expects.
RgbMean RowMeanOfRows(const TImageBuffer& image) {
    const int width = image.Width();
    const int height = image.Height();
    std::vector<int> rowMeans(3 * static_cast<std::size_t>(height));
    ForEachRowBand(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::int64_t sums[3] = {0, 0, 0};  // blue, green, red
            RowSumsBest(image.ScanLine(y), width, sums);
            int* mean = &rowMeans[3 * static_cast<std::size_t>(y)];
            mean[0] = static_cast<int>(sums[2] / width);
            mean[1] = static_cast<int>(sums[1] / width);
            mean[2] = static_cast<int>(sums[0] / width);
        }
    });
    std::int64_t total[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c) total[c] += rowMeans[3 * static_cast<std::size_t>(y) + static_cast<std::size_t>(c)];
    return {static_cast<int>(total[0] / height), static_cast<int>(total[1] / height),
            static_cast<int>(total[2] / height)};
}

// The row loops take their bounds as parameters: a byte store could alias a bound read
// through a reference or a lambda capture, which keeps the compiler from vectorizing.
[[gnu::always_inline]] inline void GreyRow(std::uint8_t* p, int width) {
    for (int x = 0; x < width; ++x, p += 3) p[0] = p[1] = p[2] = static_cast<std::uint8_t>(RGBToGray(p[2], p[1], p[0]));
}
void GreyRowPlain(std::uint8_t* p, int width) { GreyRow(p, width); }
#ifdef __x86_64__
[[gnu::target("avx2,fma")]] void GreyRowAvx2(std::uint8_t* p, int width) { GreyRow(p, width); }
#endif

void GreyRowBest(std::uint8_t* p, int width) {
#ifdef __x86_64__
    if (UseVectorIsa(VectorIsa::Avx2)) return GreyRowAvx2(p, width);
#endif
    GreyRowPlain(p, width);
}

void InvertBits(std::uint8_t* p, std::int64_t bits) {
    const std::int64_t bytes = bits / 8;
    for (std::int64_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    if (bits % 8) p[bytes] ^= static_cast<std::uint8_t>(0xFF00 >> (bits % 8));
}

void InvertColourBytes(std::uint8_t* p, std::int64_t pixels) {
    for (std::int64_t i = 0; i < pixels; ++i, p += 4)
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(~p[c]);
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
    ForEachRowBand(
        image.Height(),
        [&image](int begin, int end) {
            for (int y = begin; y < end; ++y) GreyRowBest(image.ScanLine(y), image.Width());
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
    const std::int64_t bits = static_cast<std::int64_t>(image.Width()) * image.BitCount();
    // pf32RGB keeps its unused fourth byte; bilevel rows keep their padding bits.
    const bool skipFourth = image.PixelFormat() == TPixelFormat::pf32RGB;
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                if (skipFourth)
                    InvertColourBytes(image.ScanLine(y), bits / 32);
                else
                    InvertBits(image.ScanLine(y), bits);
            }
        },
        progress);
}

}  // namespace imageops
