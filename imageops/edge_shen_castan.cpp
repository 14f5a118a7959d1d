#include "imageops/edge_shen_castan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/operation_support.h"

namespace imageops {
namespace {

constexpr int kMargin = 25;           // rows and columns left out of the detection
constexpr int kBorder = kMargin + 2;  // wrapped-around pixels on each side of the image
constexpr int kColumnBlock = 256;     // columns smoothed together by the vertical pass

int Mod(int a, int m) { return ((a % m) + m) % m; }

// The image embedded in its wrapped border, nr × nc, and the planes derived from it.
struct Planes {
    int nr = 0;
    int nc = 0;
    std::vector<std::uint8_t> grey;       // unsmoothed grey values
    std::vector<float> smooth;            // ISEF output
    std::vector<std::uint8_t> laplacian;  // binary Laplacian, 0 or 1
    std::vector<float> gradient;          // adaptive gradient of candidate edges, else 0
    std::vector<std::uint8_t> edges;      // 0, 1 = edge, 255 = weak

    std::size_t At(int i, int j) const { return static_cast<std::size_t>(i) * static_cast<std::size_t>(nc) + j; }
};

// The filter's coefficients; the whole filter runs in single precision.
struct Isef {
    float b, b1, b2;
    explicit Isef(double smooth) : b(static_cast<float>(smooth)), b1((1.0f - b) / (1.0f + b)), b2(b * b1) {}
};

ProgressFn Phase(const ProgressFn& progress, int from, int to) {
    if (!progress) return {};
    return [&progress, from, to](int percent) { progress(from + (to - from) * percent / 100); };
}

void Embed(const TImageBuffer& image, Planes& p) {
    const int width = image.Width();
    const int height = image.Height();
    std::vector<int> column(static_cast<std::size_t>(p.nc));
    for (int j = 0; j < p.nc; ++j) column[static_cast<std::size_t>(j)] = Mod(j - kBorder, width);
    ForEachRowBand(p.nr, [&](int begin, int end) {
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width));
        for (int i = begin; i < end; ++i) {
            const TRGB* src = image.RgbLine(Mod(i - kBorder, height));
            for (int x = 0; x < width; ++x)
                grey[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(RGBToGray(src[x]));
            std::uint8_t* dst = &p.grey[p.At(i, 0)];
            for (int j = 0; j < p.nc; ++j) dst[j] = grey[static_cast<std::size_t>(column[static_cast<std::size_t>(j)])];
        }
    });
}

// Along the columns: causal A[i] = b1 x[i] + b A[i-1], anti-causal B[i] = b2 x[i] + b B[i+1],
// y[i] = A[i] + B[i+1] and y[n-1] = A[n-1]. B is built in the output first; the causal pass
// then overwrites row i after reading B[i+1].
void SmoothColumns(Planes& p, const Isef& f, int first, int last) {
    const int count = last - first;
    const auto x = [&](int i) { return &p.grey[p.At(i, first)]; };
    const auto y = [&](int i) { return &p.smooth[p.At(i, first)]; };
    {
        const std::uint8_t* in = x(p.nr - 1);
        float* out = y(p.nr - 1);
        for (int j = 0; j < count; ++j) out[j] = f.b2 * static_cast<float>(in[j]);
    }
    for (int i = p.nr - 2; i >= 0; --i) {
        const std::uint8_t* in = x(i);
        const float* next = y(i + 1);
        float* out = y(i);
        for (int j = 0; j < count; ++j) out[j] = f.b2 * static_cast<float>(in[j]) + f.b * next[j];
    }
    std::vector<float> a(static_cast<std::size_t>(count));
    for (int i = 0; i < p.nr; ++i) {
        const std::uint8_t* in = x(i);
        float* out = y(i);
        if (i == 0) {
            for (int j = 0; j < count; ++j) a[static_cast<std::size_t>(j)] = f.b1 * static_cast<float>(in[j]);
        } else {
            for (int j = 0; j < count; ++j)
                a[static_cast<std::size_t>(j)] =
                    f.b1 * static_cast<float>(in[j]) + f.b * a[static_cast<std::size_t>(j)];
        }
        if (i < p.nr - 1) {
            const float* below = y(i + 1);
            for (int j = 0; j < count; ++j) out[j] = a[static_cast<std::size_t>(j)] + below[j];
        } else {
            for (int j = 0; j < count; ++j) out[j] = a[static_cast<std::size_t>(j)];
        }
    }
}

// The same filter along one row, in place.
void SmoothRow(float* row, int n, const Isef& f, std::vector<float>& anti) {
    anti.resize(static_cast<std::size_t>(n));
    anti[static_cast<std::size_t>(n - 1)] = f.b2 * row[n - 1];
    for (int j = n - 2; j >= 0; --j)
        anti[static_cast<std::size_t>(j)] = f.b2 * row[j] + f.b * anti[static_cast<std::size_t>(j + 1)];
    float a = 0;
    for (int j = 0; j < n; ++j) {
        a = j == 0 ? f.b1 * row[0] : f.b1 * row[j] + f.b * a;
        row[j] = j < n - 1 ? a + anti[static_cast<std::size_t>(j + 1)] : a;
    }
}

void Smooth(Planes& p, double smooth, const ProgressFn& progress) {
    const Isef f(smooth);
    const int blocks = (p.nc + kColumnBlock - 1) / kColumnBlock;
    ForEachRowBand(
        blocks,
        [&](int begin, int end) {
            for (int b = begin; b < end; ++b)
                SmoothColumns(p, f, b * kColumnBlock, std::min(p.nc, (b + 1) * kColumnBlock));
        },
        Phase(progress, 0, 50), 1);
    ForEachRowBand(
        p.nr,
        [&](int begin, int end) {
            std::vector<float> anti;
            for (int i = begin; i < end; ++i) SmoothRow(&p.smooth[p.At(i, 0)], p.nc, f, anti);
        },
        Phase(progress, 50, 100));
}

void BinaryLaplacian(Planes& p) {
    ForEachRowBand(p.nr - 2 * kMargin, [&](int begin, int end) {
        for (int i = begin + kMargin; i < end + kMargin; ++i)
            for (int j = kMargin; j < p.nc - kMargin; ++j) {
                const std::size_t k = p.At(i, j);
                p.laplacian[k] = p.smooth[k] - static_cast<float>(p.grey[k]) > 0 ? 1 : 0;
            }
    });
}

// A zero crossing of the Laplacian whose smoothed slope has the matching sign; the first
// neighbour outside the region decides.
bool IsCandidate(const Planes& p, int i, int j) {
    const auto bli = [&](int r, int c) { return p.laplacian[p.At(r, c)]; };
    const auto s = [&](int r, int c) { return p.smooth[p.At(r, c)]; };
    if (bli(i + 1, j) == 0) return s(i + 1, j) - s(i - 1, j) > 0;
    if (bli(i, j + 1) == 0) return s(i, j + 1) - s(i, j - 1) > 0;
    if (bli(i - 1, j) == 0) return s(i + 1, j) - s(i - 1, j) < 0;
    if (bli(i, j - 1) == 0) return s(i, j + 1) - s(i, j - 1) < 0;
    return false;
}

// Mean of the smoothed values outside the Laplacian region minus the mean of those inside, over
// the window around each pixel of row i, in single precision; a mean whose sum is 0 is 0. Each
// pixel's two sums run over the window row by row, left to right, as for a lone pixel; the
// pixels of the row are summed side by side (adding 0 to the other sum changes nothing, as a
// sum that starts at +0 never becomes -0), so the loops vectorise without changing a bit.
struct WindowSums {
    std::vector<float> on, off;
    std::vector<int> numOn;
};

void AdaptiveGradientRow(const Planes& p, int i, int half, WindowSums& w, float* gradient) {
    const int first = kMargin, count = p.nc - 2 * kMargin;
    w.on.assign(static_cast<std::size_t>(count), 0.0f);
    w.off.assign(static_cast<std::size_t>(count), 0.0f);
    w.numOn.assign(static_cast<std::size_t>(count), 0);
    float* on = w.on.data();
    float* off = w.off.data();
    int* numOn = w.numOn.data();
    for (int r = i - half; r <= i + half; ++r)
        for (int c = -half; c <= half; ++c) {
            const std::uint8_t* bli = &p.laplacian[p.At(r, first + c)];
            const float* s = &p.smooth[p.At(r, first + c)];
            for (int j = 0; j < count; ++j) {
                // Selects by bit mask (s or +0 exactly), which the vectoriser takes.
                const std::uint32_t mask = 0u - bli[j];
                const std::uint32_t bits = std::bit_cast<std::uint32_t>(s[j]);
                on[j] += std::bit_cast<float>(bits & mask);
                off[j] += std::bit_cast<float>(bits & ~mask);
                numOn[j] += bli[j];
            }
        }
    const int window = (2 * half + 1) * (2 * half + 1);
    for (int j = 0; j < count; ++j) {
        const float avgOff = off[j] != 0 ? off[j] / static_cast<float>(window - numOn[j]) : 0.0f;
        const float avgOn = on[j] != 0 ? on[j] / static_cast<float>(numOn[j]) : 0.0f;
        gradient[first + j] = avgOff - avgOn;
    }
}

void Gradient(Planes& p, int windowSize, const ProgressFn& progress) {
    const int half = std::min(windowSize / 2, kMargin);
    if (half < 0) return;  // an empty window: both means are 0
    ForEachRowBand(
        p.nr - 2 * kMargin,
        [&](int begin, int end) {
            WindowSums sums;
            std::vector<float> row(static_cast<std::size_t>(p.nc));
            for (int i = begin + kMargin; i < end + kMargin; ++i) {
                AdaptiveGradientRow(p, i, half, sums, row.data());
                for (int j = kMargin; j < p.nc - kMargin; ++j)
                    if (p.laplacian[p.At(i, j)] == 1 && IsCandidate(p, i, j))
                        p.gradient[p.At(i, j)] = row[static_cast<std::size_t>(j)];
            }
        },
        progress);
}

struct Thresholds {
    double low, high;
};

// The high threshold sits where, walking the gradient histogram down from the top bin, the
// count reaches ratio × the embedded size (usually never: then one step below bin 0).
Thresholds FindThresholds(const Planes& p, double ratio, bool hysteresis) {
    float lo = std::fabs(p.gradient[p.At(20, 20)]);
    float hi = lo;
    for (int i = kMargin; i < p.nr - kMargin; ++i)
        for (int j = kMargin; j < p.nc - kMargin; ++j) {
            const float g = p.gradient[p.At(i, j)];
            if (g < lo) lo = g;
            if (g > hi) hi = g;
        }
    const double scale = 256.0 / (static_cast<double>(hi) - lo + 1);
    std::array<std::int64_t, 256> histogram{};
    for (int i = kMargin; i < p.nr - kMargin; ++i)
        for (int j = kMargin; j < p.nc - kMargin; ++j)
            ++histogram[static_cast<std::size_t>(
                ClampTrunc((static_cast<double>(p.gradient[p.At(i, j)]) - lo) * scale, 0, 255))];
    const double limit = std::trunc(static_cast<double>(p.nr) * ratio * static_cast<double>(p.nc));
    int k = 255;
    std::int64_t count = histogram[255];
    while (static_cast<double>(count) < limit) {
        if (--k < 0) break;
        count += histogram[static_cast<std::size_t>(k)];
    }
    const double high = k / scale + lo;
    return {hysteresis ? high / 2 : high, high};
}

// Traces one edge from (i, j). Marking a pixel tries its neighbours in a fixed order and
// continues at the first one that is inside, unmarked and has a gradient; since such a
// neighbour always succeeds, the trace is a single path, walked here without recursion so
// that its length is bounded by the image, not by the call stack. A pixel that passed the
// trace on falls back to weak unless its level is a multiple of the thin factor.
void Trace(Planes& p, int i, int j, Thresholds t, int thinFactor) {
    static constexpr int kNext[8][2] = {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    const auto eligible = [&](int r, int c) {
        return r >= 0 && r < p.nr && c >= 0 && c < p.nc && p.edges[p.At(r, c)] == 0 && p.gradient[p.At(r, c)] != 0;
    };
    if (!eligible(i, j)) return;
    for (std::int64_t level = 0;; ++level) {
        const std::size_t here = p.At(i, j);
        p.edges[here] = p.gradient[here] > t.low ? 1 : 255;
        const auto* next = std::find_if(std::begin(kNext), std::end(kNext),
                                        [&](const int* d) { return eligible(i + d[0], j + d[1]); });
        if (next == std::end(kNext)) return;
        if (level > 0 && thinFactor > 0 && level % thinFactor != 0) p.edges[here] = 255;
        i += (*next)[0];
        j += (*next)[1];
    }
}

void MarkEdges(Planes& p, Thresholds t, int thinFactor) {
    for (int i = kMargin; i < p.nr - kMargin; ++i)
        for (int j = kMargin; j < p.nc - kMargin; ++j)
            if (p.gradient[p.At(i, j)] > t.high) Trace(p, i, j, t, thinFactor);
}

// Black where the edge map says 1; column 0 and the last row stay white.
TImageBuffer EdgeImage(const Planes& p, int width, int height) {
    TImageBuffer result(width, height, TPixelFormat::pf1g);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = result.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool edge = x >= 1 && y <= height - 2 && p.edges[p.At(y + kBorder, x + kBorder)] == 1;
            if (!edge) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
    return result;
}

}  // namespace

void EdgeDetectShenCastan(TImageBuffer& image, double ratio, double smooth, int windowSize, int thinFactor,
                          bool hysteresis, const ProgressFn& progress) {
    if (image.Empty()) return;
    RequireFormat(image, kEdgeDetectShenCastanFormats, "EdgeDetectShenCastan");
    Planes p;
    p.nr = image.Height() + 2 * kBorder;
    p.nc = image.Width() + 2 * kBorder;
    const std::size_t size = static_cast<std::size_t>(p.nr) * static_cast<std::size_t>(p.nc);
    p.grey.resize(size);
    Embed(image, p);
    if (progress) progress(5);
    p.smooth.resize(size);
    Smooth(p, smooth, Phase(progress, 5, 30));
    p.laplacian.resize(size);
    BinaryLaplacian(p);
    p.grey = {};
    p.gradient.resize(size);
    Gradient(p, windowSize, Phase(progress, 30, 85));
    p.smooth = {};
    p.laplacian = {};
    p.edges.resize(size);
    MarkEdges(p, FindThresholds(p, ratio, hysteresis), thinFactor);
    if (progress) progress(95);

    TImageBuffer result = EdgeImage(p, image.Width(), image.Height());
    if (image.HasAlphaChannel()) {
        const bool full = image.AlphaChannel()->Full();
        result.SetAlphaChannel(std::move(image.GetAlphaChannel()));
        result.GetAlphaChannel().SetFull(full);
    }
    image.Swap(result);
    if (progress) progress(100);
}

}  // namespace imageops
