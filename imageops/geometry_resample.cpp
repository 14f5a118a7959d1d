/*
 * Resample first settles and checks the output size. Next it converts the pixels to 8-bit grey or
 * 24-bit colour when a filter needs that, and greys pixels hidden by alpha. Then it either
 * point-samples or builds two ResamplePlans, one across and one down. Separable resamples each
 * band's source rows horizontally with ResampleRow and builds every output row from them with
 * ResampleColumn, using 32-bit or 64-bit sums as each plan's wideSums flag says. The alpha plane
 * goes through the same plans and takes the last quarter of the progress.
 */
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/cpu_paths.h"
#include "imageops/geometry.h"
#include "imageops/pixel_convert.h"
#include "imageops/progress_span.h"
#include "imageops/resample_plan.h"
#include "imageops/resample_rgb_rows.h"
#include "imageops/resample_rows_down.h"

namespace imageops {
namespace {

struct Size {
    int width, height;
};

// CheckImageSize throws before anything is allocated, so the int casts only ever see sizes within
// the pixel limit.
Size TargetSize(int width, int height, int currentWidth, int currentHeight) {
    const PictureSize size = ResampleSize(width, height, currentWidth, currentHeight);
    CheckImageSize(size.width, size.height);
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

// Hidden colours would bleed into their visible neighbours; grey is the least visible.
void GreyUnderTransparent(TImageBuffer& image) {
    // Called only with an alpha plane and a pf24RGB or pf8g image, so alpha is set and channels is
    // 3 or 1. Each pixel checks one alpha byte.
    const TImageBuffer* alpha = image.AlphaChannel();
    const int channels = image.PixelFormat() == TPixelFormat::pf24RGB ? 3 : 1;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* a = alpha->ScanLine(y);
        std::uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (a[x] == 0)
                for (int c = 0; c < channels; ++c) p[channels * x + c] = 128;
    }
}

// Destination (i, j) takes source (Trunc(rx × i), Trunc(ry × j)), rx and ry the size ratios.
TImageBuffer PointSample(const TImageBuffer& source, int width, int height, const ProgressFn& progress) {
    TImageBuffer result(width, height, source.PixelFormat());
    result.Palette() = source.Palette();
    // The ratios are source size over destination size: for 10 → 4 columns, rx = 2.5, and
    // destination columns 0..3 read source columns 0, 2, 5 and 7.
    const double rx = static_cast<double>(source.Width()) / width;
    const double ry = static_cast<double>(source.Height()) / height;
    std::vector<int> column(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        column[static_cast<std::size_t>(i)] = std::min(static_cast<int>(rx * i), source.Width() - 1);
    const int bits = source.BitCount();
    const int bytes = bits / 8;
    ForEachRowBand(
        height,
        [&](int begin, int end) {
            for (int j = begin; j < end; ++j) {
                const std::uint8_t* in = source.ScanLine(std::min(static_cast<int>(ry * j), source.Height() - 1));
                std::uint8_t* out = result.ScanLine(j);
                for (int i = 0; i < width; ++i) {
                    const int sx = column[static_cast<std::size_t>(i)];
                    // 1-bit output only ORs set bits in, so it relies on the result starting with
                    // all bits clear.
                    if (bits == 1) {
                        if ((in[sx >> 3] >> (7 - (sx & 7))) & 1)
                            out[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
                    } else {
                        for (int b = 0; b < bytes; ++b) out[i * bytes + b] = in[sx * bytes + b];
                    }
                }
            }
        },
        progress);
    return result;
}

// 32-bit sums divide through WeightedByte, using the plan's precomputed divider for that output.
inline std::uint8_t WeightedValue(int sum, int weightSum, TruncatingDivider divider) {
    return WeightedByte(sum, weightSum, divider);
}
// Wide sums only come from averaging, whose weights are all 1.
inline std::uint8_t WeightedValue(std::int64_t sum, int weightSum, TruncatingDivider) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum / weightSum, 0, 255));
}

// Plans are read through local copies of their pointers: a byte store could otherwise alias
// the vectors and force a reload on every step.
template <int C, class Sum>
void ResampleRow(const std::uint8_t* in, std::uint8_t* out, const ResamplePlan& plan) {
    const int n = plan.Size();
    // Interpolating plans blend two samples, with f as the weight of i1 in 1/131072 steps. f =
    // 65536 between 100 and 200 gives 150.
    if (plan.interpolates) {
        const ResamplePlan::Step* steps = plan.steps.data();
        for (int i = 0; i < n; ++i) {
            const ResamplePlan::Step s = steps[i];
            for (int c = 0; c < C; ++c) {
                const int v0 = in[s.i0 * C + c];
                out[i * C + c] = static_cast<std::uint8_t>(v0 + (in[s.i1 * C + c] - v0) * s.f / 131072);
            }
        }
        return;
    }
    const ResamplePlan::Tap* const taps = plan.taps.data();
    const int* const first = plan.first.data();
    for (int i = 0; i < n; ++i) {
        // Kernel plans: output i sums taps first[i] up to first[i + 1], exclusive, each weight
        // times a source channel, then divides by the weight sum.
        Sum sum[C] = {};
        const ResamplePlan::Tap* const end = taps + first[i + 1];
        for (const ResamplePlan::Tap* t = taps + first[i]; t != end; ++t) {
            const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(t->index) * C;
            for (int c = 0; c < C; ++c) sum[c] += static_cast<Sum>(t->weight) * p[c];
        }
        const auto k = static_cast<std::size_t>(i);
        for (int c = 0; c < C; ++c) out[i * C + c] = WeightedValue(sum[c], plan.weightSum[k], plan.dividers[k]);
    }
}

// sum[x] += weight × in[x]. Eight 32-bit products a step where the processor has AVX2.
[[gnu::always_inline]] inline void AddWeightedBody(int* sum, const std::uint8_t* in, int weight, int bytes) {
    for (int x = 0; x < bytes; ++x) sum[x] += weight * in[x];
}
void AddWeightedPlain(int* sum, const std::uint8_t* in, int weight, int bytes) {
    AddWeightedBody(sum, in, weight, bytes);
}
#ifdef __x86_64__
// The same loop compiled for AVX2, so the compiler may vectorise it; AddWeighted picks this copy
// at run time through UseVectorIsa.
[[gnu::target("avx2,fma")]] void AddWeightedAvx2(int* sum, const std::uint8_t* in, int weight, int bytes) {
    AddWeightedBody(sum, in, weight, bytes);
}
#endif
void AddWeighted(int* sum, const std::uint8_t* in, int weight, int bytes) {
#ifdef __x86_64__
    if (UseVectorIsa(VectorIsa::Avx2)) return AddWeightedAvx2(sum, in, weight, bytes);
#endif
    AddWeightedPlain(sum, in, weight, bytes);
}
void AddWeighted(std::int64_t* sum, const std::uint8_t* in, int weight, int bytes) {
    for (int x = 0; x < bytes; ++x) sum[x] += static_cast<std::int64_t>(weight) * in[x];
}

// A destination row's source rows and weights, kept between rows to save allocations.
struct RowTaps {
    std::vector<const std::uint8_t*> rows;
    std::vector<int> weights;
};

// Destination row j from the rows of the horizontally resampled band; rows(k) is the band
// row of source row k.
template <class Sum, class Rows>
void ResampleColumn(const Rows& rows, std::uint8_t* out, int bytes, const ResamplePlan& plan, int j,
                    std::vector<Sum>& sums, RowTaps& taps) {
    // The vertical pass mirrors ResampleRow: an interpolating plan blends two band rows, and a
    // kernel plan sums weighted rows.
    if (plan.interpolates) {
        const ResamplePlan::Step s = plan.steps[static_cast<std::size_t>(j)];
        const std::uint8_t* a = rows(s.i0);
        const std::uint8_t* b = rows(s.i1);
        for (int x = 0; x < bytes; ++x) out[x] = static_cast<std::uint8_t>(a[x] + (b[x] - a[x]) * s.f / 131072);
        return;
    }
    const int begin = plan.first[static_cast<std::size_t>(j)], end = plan.first[static_cast<std::size_t>(j) + 1];
    const int weightSum = plan.weightSum[static_cast<std::size_t>(j)];
    const TruncatingDivider divider = plan.dividers[static_cast<std::size_t>(j)];
    // Only 32-bit sums try ResampleRowsDown with the gathered row pointers and weights; when it
    // returns false, the plain loop below does the work.
    if constexpr (std::is_same_v<Sum, int>) {
        taps.rows.clear();
        taps.weights.clear();
        for (int t = begin; t < end; ++t) {
            taps.rows.push_back(rows(plan.taps[static_cast<std::size_t>(t)].index));
            taps.weights.push_back(plan.taps[static_cast<std::size_t>(t)].weight);
        }
        if (ResampleRowsDown(taps.rows.data(), taps.weights.data(), end - begin, weightSum, divider, out, bytes))
            return;
    }
    Sum* const sum = sums.data();
    // sums belongs to the band and is reused, so it is cleared for every output row.
    std::fill(sum, sum + bytes, 0);
    for (int t = begin; t < end; ++t) {
        const ResamplePlan::Tap tap = plan.taps[static_cast<std::size_t>(t)];
        AddWeighted(sum, rows(tap.index), tap.weight, bytes);
    }
    for (int x = 0; x < bytes; ++x) out[x] = WeightedValue(sum[x], weightSum, divider);
}

// Horizontal pass first, then vertical, as two separable passes over 8-bit values. Each band
// of destination rows resamples just the source rows it reads, so bands share nothing.
template <int C, class AcrossSum, class DownSum>
TImageBuffer Separable(const TImageBuffer& source, const ResamplePlan& across, const ResamplePlan& down,
                       const ProgressFn& progress) {
    const int width = across.Size();
    const int height = down.Size();
    TImageBuffer result(width, height, source.PixelFormat());
    const int bytes = width * C;
    std::optional<PackedRgbRows> packed;
    // Only three channels with 32-bit horizontal sums can use PackedRgbRows. In every other case
    // packed stays empty and ResampleRow runs instead.
    if constexpr (C == 3 && std::is_same_v<AcrossSum, int>) packed.emplace(across, source.Width());
    ForEachRowBand(
        height,
        [&](int begin, int end) {
            int low, high;
            // SourceRange gives the source rows low..high that this band's output rows read. Each
            // band resamples its own copy of those rows, so overlapping bands repeat some work but
            // write nothing shared.
            down.SourceRange(begin, end, low, high);
            std::vector<std::uint8_t> band(static_cast<std::size_t>(high - low + 1) * static_cast<std::size_t>(bytes));
            for (int k = low; k <= high; ++k) {
                std::uint8_t* row = band.data() + static_cast<std::size_t>(k - low) * bytes;
                if (packed && packed->Usable())
                    packed->Resample(source.ScanLine(k), row);
                else
                    ResampleRow<C, AcrossSum>(source.ScanLine(k), row, across);
            }
            // Maps a source row to its place in band; every index ResampleColumn asks for lies
            // within low..high.
            const auto rows = [&](int k) { return band.data() + static_cast<std::size_t>(k - low) * bytes; };
            std::vector<DownSum> sums(static_cast<std::size_t>(bytes));
            RowTaps taps;
            for (int j = begin; j < end; ++j) ResampleColumn(rows, result.ScanLine(j), bytes, down, j, sums, taps);
        },
        progress);
    return result;
}

template <int C>
TImageBuffer Separable(const TImageBuffer& source, const ResamplePlan& across, const ResamplePlan& down,
                       const ProgressFn& progress) {
    using Wide = std::int64_t;
    // Picks one of four instantiations from the two plans' wideSums flags.
    if (across.wideSums)
        return down.wideSums ? Separable<C, Wide, Wide>(source, across, down, progress)
                             : Separable<C, Wide, int>(source, across, down, progress);
    return down.wideSums ? Separable<C, int, Wide>(source, across, down, progress)
                         : Separable<C, int, int>(source, across, down, progress);
}

TImageBuffer Filtered(const TImageBuffer& source, const ResamplePlan& across, const ResamplePlan& down,
                      const ProgressFn& progress) {
    // pf8g takes the one-channel path and every other format the three-channel one.
    return source.PixelFormat() == TPixelFormat::pf8g ? Separable<1>(source, across, down, progress)
                                                      : Separable<3>(source, across, down, progress);
}

}  // namespace

// -1 follows the other side's aspect ratio (integer, truncating), 0 keeps the side, other
// values count by their magnitude; at least 1. With (-1, 0) the kept height gives the kept
// width, where the formula taken literally would give a width of 1.
PictureSize ResampleSize(int width, int height, int currentWidth, int currentHeight) {
    // 0 keeps the current side, and any other value counts by its magnitude; llabs on a long long
    // stays exact even for the most negative int.
    const auto side = [](int requested, long long current) {
        return requested == 0 ? current : std::llabs(static_cast<long long>(requested));
    };
    long long w, h;
    // On a 400 × 300 picture, (−1, 150) gives h = 150 and w = 150 × 400 / 300 = 200, while (−1, 0)
    // keeps 400 × 300.
    if (width == -1) {
        h = side(height, currentHeight);
        w = std::max(1LL, h * currentWidth / currentHeight);
    } else {
        w = side(width, currentWidth);
        // On a 400 × 300 picture, (200, −1) gives h = 150. With (1, −1), 1 × 300 / 400 truncates
        // to 0, and max raises it to 1.
        h = height == -1 ? std::max(1LL, w * currentHeight / currentWidth) : side(height, currentHeight);
    }
    return {w, h};
}

void Resample(TImageBuffer& image, int width, int height, TResampleFilter filter, const ProgressFn& progress) {
    // Both sides negative is checked here because ResampleSize requires that they are not.
    if (image.Empty() || (width < 0 && height < 0)) return;
    const bool kernel = IsKernelFilter(filter);
    // Any filter other than rfNone, rfFastLinear or a kernel filter throws before the image is
    // touched.
    if (filter != TResampleFilter::rfNone && filter != TResampleFilter::rfFastLinear && !kernel)
        throw ImageError("Resampling filter " + std::to_string(static_cast<int>(filter)) + " is not available");
    const Size size = TargetSize(width, height, image.Width(), image.Height());

    // Filters need 8-bit grey or 24-bit colour; any other format is converted in place, and a
    // failed conversion throws.
    if (filter != TResampleFilter::rfNone && image.PixelFormat() != TPixelFormat::pf24RGB &&
        image.PixelFormat() != TPixelFormat::pf8g && !ConvertPixelFormat(image, TPixelFormat::pf24RGB))
        throw ImageError(std::string("Cannot resample pixel format ") + PixelFormatName(image.PixelFormat()));
    // The greying runs after conversion, so it writes into the format that will be filtered.
    if (image.HasAlphaChannel() &&
        (image.PixelFormat() == TPixelFormat::pf24RGB || image.PixelFormat() == TPixelFormat::pf8g))
        GreyUnderTransparent(image);

    const TImageBuffer* alpha = image.AlphaChannel();
    // Colour takes 0..75 of the progress when an alpha plane follows, and all of it otherwise.
    const ProgressFn colourProgress = alpha ? ProgressSpan(progress, 0, 75) : progress;
    const ProgressFn alphaProgress = ProgressSpan(progress, 75, 100);
    TImageBuffer result;
    if (filter == TResampleFilter::rfNone) {
        result = PointSample(image, size.width, size.height, colourProgress);
        if (alpha) result.SetAlphaChannel(PointSample(*alpha, size.width, size.height, alphaProgress));
    } else if (filter == TResampleFilter::rfFastLinear && size.width == image.Width() &&
               size.height == image.Height()) {
        // rfFastLinear to the same size returns here, after any greying above has already been
        // applied.
        return;
    } else {
        // Kernel filters build their plans from the filter and the two sizes; rfFastLinear uses
        // FastLinearPlan, passing true across and false down.
        const ResamplePlan across =
            kernel ? KernelPlan(filter, image.Width(), size.width) : FastLinearPlan(image.Width(), size.width, true);
        const ResamplePlan down = kernel ? KernelPlan(filter, image.Height(), size.height)
                                         : FastLinearPlan(image.Height(), size.height, false);
        result = Filtered(image, across, down, colourProgress);
        // The alpha plane uses the same plans, so it lands exactly under the colour.
        if (alpha) result.SetAlphaChannel(Filtered(*alpha, across, down, alphaProgress));
    }
    // The image is replaced only after every plane has been resampled.
    image.Swap(result);
}

}  // namespace imageops
