#include "imageops/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/cpu_paths.h"
#include "imageops/operation_support.h"

// The filter accumulates 32768 + Σ weight × value in float. That is exact: every weight and
// value is a non-negative integer and no partial sum can reach 2^24 (the weights sum to at
// most 65536 + 101, times 255), so the result equals the integer 16.16 arithmetic bit for bit
// while the loops vectorise. The weights are symmetric, so each pair of taps shares one
// multiplication; a pair product stays below 2^24 because an outer weight is at most a third
// of the total. For the same reason a fused multiply-add is exact too, so the processor may
// pick the AVX2/FMA or the AVX-512 variant of the inner loop at run time.

namespace imageops {
namespace {

// Columns (bytes of a row) filtered together by the column pass.
constexpr int kStripWidth = 64;
// Pixels of a row, and rows of a strip, converted to float and filtered together: bounds the
// buffers for any image shape. At least the largest half-width, so that only the chunk just
// before reaches into the next one.
constexpr int kRowChunk = 4096;
constexpr int kColumnChunk = 512;
// How many rows ahead the column pass asks for the bytes of its strip.
constexpr int kPrefetchRows = 16;

struct Taps {
    int halfWidth;
    std::array<float, 101> weight;  // weight[d] for d = 0..halfWidth
};

Taps MakeTaps(const TGaussianKernel& kernel) {
    Taps taps{kernel.halfWidth, {}};
    for (int d = 0; d <= kernel.halfWidth; ++d)
        taps.weight[static_cast<std::size_t>(d)] = static_cast<float>(kernel[d]);
    return taps;
}

inline std::uint8_t Shift16(float acc) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(acc) >> 16); }

// out[i] = (32768 + Σ_d w[d] × in[i + d × stride]) >> 16 for i in [0, count), where in points
// at the centre tap and the taps at ±d × stride exist. Tiles of kTile outputs keep their
// accumulators in registers across all taps.
template <int kTile>
[[gnu::always_inline]] inline void FilterTile(const float* in, std::ptrdiff_t stride, const Taps& taps, int count,
                                              std::uint8_t* out) {
    float acc[kTile];
    const float w0 = taps.weight[0];
    for (int k = 0; k < count; ++k) acc[k] = 32768.0f + w0 * in[k];
    for (int d = 1; d <= taps.halfWidth; ++d) {
        const float w = taps.weight[static_cast<std::size_t>(d)];
        const float* lo = in - d * stride;
        const float* hi = in + d * stride;
        for (int k = 0; k < count; ++k) acc[k] += w * (lo[k] + hi[k]);
    }
    for (int k = 0; k < count; ++k) out[k] = Shift16(acc[k]);
}

// Built three times, plain, for AVX2 with FMA and for AVX-512, from this one body; a tile is
// four vector registers of accumulators.
template <int kTile>
[[gnu::always_inline]] inline void FilterSpanBody(const float* in, std::ptrdiff_t stride, const Taps& taps, int count,
                                                  std::uint8_t* out) {
    int i = 0;
    for (; i + kTile <= count; i += kTile) FilterTile<kTile>(in + i, stride, taps, kTile, out + i);
    if (i < count) FilterTile<kTile>(in + i, stride, taps, count - i, out + i);
}
void FilterSpanPlain(const float* in, std::ptrdiff_t stride, const Taps& taps, int count, std::uint8_t* out) {
    FilterSpanBody<32>(in, stride, taps, count, out);
}
#ifdef __x86_64__
[[gnu::target("avx2,fma")]] void FilterSpanAvx2(const float* in, std::ptrdiff_t stride, const Taps& taps, int count,
                                                std::uint8_t* out) {
    FilterSpanBody<32>(in, stride, taps, count, out);
}
// Without the preferred width the compiler would keep to 256-bit vectors: the AVX2 loop again.
[[gnu::target("avx512f,avx512bw,fma,prefer-vector-width=512")]] void FilterSpanAvx512(const float* in,
                                                                                      std::ptrdiff_t stride,
                                                                                      const Taps& taps, int count,
                                                                                      std::uint8_t* out) {
    FilterSpanBody<64>(in, stride, taps, count, out);
}
#endif

void FilterSpan(const float* in, std::ptrdiff_t stride, const Taps& taps, int count, std::uint8_t* out) {
#ifdef __x86_64__
    if (UseVectorIsa(VectorIsa::Avx512Bw)) return FilterSpanAvx512(in, stride, taps, count, out);
    if (UseVectorIsa(VectorIsa::Avx2)) return FilterSpanAvx2(in, stride, taps, count, out);
#endif
    FilterSpanPlain(in, stride, taps, count, out);
}

// Filters rows [begin, end) in place, kRowChunk pixels at a time (pixels of `channels`
// bytes, edges repeating). A chunk's result waits until the next chunk has read the pixels
// it needs from before its start.
void FilterRows(TImageBuffer& image, int channels, const Taps& taps, int begin, int end) {
    const int width = image.Width();
    const int n = taps.halfWidth;
    const int chunk = std::min(width, kRowChunk);
    std::vector<float> line(static_cast<std::size_t>(chunk + 2 * n) * channels);
    std::vector<std::uint8_t> pending(static_cast<std::size_t>(chunk) * channels);
    for (int y = begin; y < end; ++y) {
        std::uint8_t* row = image.ScanLine(y);
        for (int x0 = 0; x0 < width; x0 += chunk) {
            const int count = std::min(chunk, width - x0);
            // Pixels x0 - n .. x0 + count + n - 1: the edge pixels repeated outside the row,
            // the inside converted as one run of bytes.
            float* dst = line.data();
            const int inside = std::max(x0 - n, 0), past = std::min(x0 + count + n, width);
            for (int x = x0 - n; x < inside; ++x)
                for (int c = 0; c < channels; ++c) *dst++ = row[c];
            const std::uint8_t* src = row + static_cast<std::ptrdiff_t>(inside) * channels;
            const int run = (past - inside) * channels;
            for (int i = 0; i < run; ++i) dst[i] = src[i];
            dst += run;
            const std::uint8_t* last = row + static_cast<std::ptrdiff_t>(width - 1) * channels;
            for (int x = past; x < x0 + count + n; ++x)
                for (int c = 0; c < channels; ++c) *dst++ = last[c];
            if (x0 > 0)
                std::copy_n(pending.data(), chunk * channels, row + static_cast<std::ptrdiff_t>(x0 - chunk) * channels);
            FilterSpan(line.data() + static_cast<std::ptrdiff_t>(n) * channels, channels, taps, count * channels,
                       pending.data());
            if (x0 + count == width)
                std::copy_n(pending.data(), count * channels, row + static_cast<std::ptrdiff_t>(x0) * channels);
        }
    }
}

// Filters, in place, the columns formed by the row bytes [first, last), kColumnChunk rows at
// a time. Every byte position of a row is its own column signal, whatever the pixel format.
void FilterColumns(TImageBuffer& image, const Taps& taps, int first, int last, std::vector<float>& strip,
                   std::vector<std::uint8_t>& pending) {
    const int height = image.Height();
    const int n = taps.halfWidth;
    const int width = last - first;
    const int chunk = std::min(height, kColumnChunk);
    strip.resize(static_cast<std::size_t>(chunk + 2 * n) * static_cast<std::size_t>(width));
    pending.resize(static_cast<std::size_t>(chunk) * static_cast<std::size_t>(width));
    const auto flush = [&](int y0, int count) {
        for (int y = 0; y < count; ++y)
            std::copy_n(&pending[static_cast<std::size_t>(y) * width], width, image.ScanLine(y0 + y) + first);
    };
    for (int y0 = 0; y0 < height; y0 += chunk) {
        const int count = std::min(chunk, height - y0);
        float* dst = strip.data();
        for (int r = y0 - n; r < y0 + count + n; ++r, dst += width) {
            // Each row of the strip lies on another page, where the processor's own prefetch
            // does not follow: the loads would wait on memory without asking ahead.
            const std::uint8_t* ahead = image.ScanLine(std::clamp(r + kPrefetchRows, 0, height - 1)) + first;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + width - 1);
            const std::uint8_t* src = image.ScanLine(std::clamp(r, 0, height - 1)) + first;
            for (int i = 0; i < width; ++i) dst[i] = src[i];
        }
        if (y0 > 0) flush(y0 - chunk, chunk);
        for (int y = 0; y < count; ++y)
            FilterSpan(strip.data() + static_cast<std::ptrdiff_t>(y + n) * width, width, taps, width,
                       &pending[static_cast<std::size_t>(y) * width]);
        if (y0 + count == height) flush(y0, count);
    }
}

}  // namespace

TGaussianKernel GaussianKernel(double radius) {
    std::array<double, 201> g{};
    double sum = 0;
    for (int i = 0; i <= 200; ++i) {
        const double t = (i - 100) / radius;
        g[static_cast<std::size_t>(i)] = std::exp(-(t * t) / 2);
        sum += g[static_cast<std::size_t>(i)];
    }
    TGaussianKernel kernel;
    for (int i = 0; i <= 200; ++i)
        kernel.weights[static_cast<std::size_t>(i)] = Round(g[static_cast<std::size_t>(i)] * 65536 / sum);
    kernel.halfWidth = 100;
    while (kernel.halfWidth > 1 && kernel[kernel.halfWidth] == 0 && kernel[-kernel.halfWidth] == 0) --kernel.halfWidth;
    return kernel;
}

void Blur(TImageBuffer& image, double radius, const ProgressFn& progress) {
    if (!(radius > 0) || image.Empty()) return;
    RequireFormat(image, kBlurFormats, "Blur");
    const TGaussianKernel kernel = GaussianKernel(radius);
    if (kernel[0] == 65536) return;  // all other weights are 0: every pixel maps to itself
    const Taps taps = MakeTaps(kernel);
    const int channels = image.PixelFormat() == TPixelFormat::pf24RGB ? 3 : 1;

    const auto half = [&](int base) {
        return [&progress, base](int percent) {
            if (progress) progress(base + percent / 2);
        };
    };
    ForEachRowBand(
        image.Height(), [&](int begin, int end) { FilterRows(image, channels, taps, begin, end); }, half(0));

    const int bytes = image.Width() * channels;
    const int strips = (bytes + kStripWidth - 1) / kStripWidth;
    ForEachRowBand(
        strips,
        [&](int begin, int end) {
            std::vector<float> strip;
            std::vector<std::uint8_t> pending;
            for (int s = begin; s < end; ++s)
                FilterColumns(image, taps, s * kStripWidth, std::min(bytes, (s + 1) * kStripWidth), strip, pending);
        },
        half(50), 1);
}

}  // namespace imageops
