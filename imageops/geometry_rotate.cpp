#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/cpu_paths.h"
#include "imageops/geometry.h"
#include "imageops/pixel_convert.h"
#include "imageops/progress_span.h"
#include "imageops/quarter_turn.h"

namespace imageops {
namespace {

// The rotation after the angle is cut to thousandths of a degree: whole quarter turns
// (positive counter-clockwise), then the rest, -45..45 degrees, by three shears. The shear
// sizes follow the image size after the turns.
struct RotationPlan {
    int quarterTurns = 0;
    double radians = 0;   // 0: quarter turns only
    double t = 0, s = 0;  // |tan(q / 2)|, |sin q|
    int width = 0, height = 0;
    int width1 = 0;                                 // after the first horizontal shear
    int fullHeight2 = 0, offset2 = 0, height2 = 0;  // the vertical shear
    int offset3 = 0, width3 = 0;                    // the second horizontal shear
};

RotationPlan PlanRotation(double angle, int width, int height) {
    RotationPlan plan;
    double rest = std::fmod(std::trunc(angle * 1000), 360000.0) / 1000;
    while (rest > 45) {
        ++plan.quarterTurns;
        rest -= 90;
    }
    while (rest < -45) {
        --plan.quarterTurns;
        rest += 90;
    }
    plan.width = plan.quarterTurns % 2 ? height : width;
    plan.height = plan.quarterTurns % 2 ? width : height;
    CheckImageSize(plan.width, plan.height);
    if (rest == 0) return plan;

    plan.radians = rest * std::numbers::pi / 180;
    plan.t = std::abs(std::tan(plan.radians / 2));
    plan.s = std::abs(std::sin(plan.radians));
    plan.width1 = Round(plan.height * plan.t + plan.width + 1);
    plan.fullHeight2 = Round(plan.s * plan.width1 + plan.height + 1);
    plan.offset2 = Round((plan.width1 - plan.width) * plan.s);
    plan.height2 = plan.fullHeight2 - 2 * plan.offset2;
    plan.offset3 = Round(plan.t * (plan.fullHeight2 - plan.height - plan.offset2));
    plan.width3 = Round(plan.t * plan.height2 + plan.width1 + 1 - 2 * plan.offset3);
    CheckImageSize(plan.width1, plan.height);
    CheckImageSize(plan.width1, plan.height2);
    CheckImageSize(plan.width3, plan.height2);
    return plan;
}

// Round((p × f + v × (4096 - f) + 2048) / 4096) with ties to even, clamped; f may be
// negative, which overshoots.
inline std::uint8_t Mix(int p, int v, int f) {
    const int n = p * f + v * (4096 - f) + 2048;
    return static_cast<std::uint8_t>(ClampByte((n + 2047 + ((n >> 12) & 1)) >> 12));
}

#ifdef __x86_64__
// The weights f and 4096 - f as the 16-bit pair of every 32-bit lane, for the multiply-adds.
inline int WeightPair(int f) {
    return static_cast<int>(static_cast<std::uint16_t>(f) | (static_cast<std::uint32_t>(4096 - f) << 16));
}

// Mix's rounding of eight sums p × f + v × (4096 - f).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i RoundMixed(__m256i products) {
    const __m256i n = _mm256_add_epi32(products, _mm256_set1_epi32(2048));
    const __m256i odd = _mm256_and_si256(_mm256_srai_epi32(n, 12), _mm256_set1_epi32(1));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(products, _mm256_set1_epi32(2048 + 2047)), odd), 12);
}

// BlendRun's vector loop 32 bytes a step, from j on; returns where it stopped. Each 128-bit
// half unpacks, multiplies and packs its own 16 bytes, so the bytes stay in their order.
[[gnu::target("avx2")]] int BlendRunAvx2(const std::uint8_t* v, std::uint8_t* o, int step, int bytes, int f, int j) {
    const __m256i weights = _mm256_set1_epi32(WeightPair(f));
    const __m256i zero = _mm256_setzero_si256();
    for (; j + 32 <= bytes; j += 32) {
        const __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j - step));
        const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j));
        const __m256i p0 = _mm256_unpacklo_epi8(previous, zero), p1 = _mm256_unpackhi_epi8(previous, zero);
        const __m256i c0 = _mm256_unpacklo_epi8(current, zero), c1 = _mm256_unpackhi_epi8(current, zero);
        const __m256i r0 = RoundMixed(_mm256_madd_epi16(_mm256_unpacklo_epi16(p0, c0), weights));
        const __m256i r1 = RoundMixed(_mm256_madd_epi16(_mm256_unpackhi_epi16(p0, c0), weights));
        const __m256i r2 = RoundMixed(_mm256_madd_epi16(_mm256_unpacklo_epi16(p1, c1), weights));
        const __m256i r3 = RoundMixed(_mm256_madd_epi16(_mm256_unpackhi_epi16(p1, c1), weights));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + j),
                            _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3)));
    }
    return j;
}
#endif

// o[j] = Mix(v[j - step], v[j], f) for j in [step, bytes). The vector part forms
// p × f + v × (4096 - f) with one 16-bit multiply-add per pair and lets the saturating packs
// do the clamping.
void BlendRun(const std::uint8_t* v, std::uint8_t* o, int step, int bytes, int f) {
    int j = step;
#ifdef __x86_64__
    if (f >= -32767 && 4096 - f <= 32767) {
        if (UseVectorIsa(VectorIsa::Avx2)) j = BlendRunAvx2(v, o, step, bytes, f, j);
        const __m128i weights = _mm_set1_epi32(WeightPair(f));
        const __m128i zero = _mm_setzero_si128();
        const __m128i bias = _mm_set1_epi32(2048 + 2047);
        const __m128i one = _mm_set1_epi32(1);
        const auto round = [&](__m128i products) {
            const __m128i n = _mm_add_epi32(products, _mm_set1_epi32(2048));
            const __m128i odd = _mm_and_si128(_mm_srai_epi32(n, 12), one);
            return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(products, bias), odd), 12);
        };
        for (; j + 16 <= bytes; j += 16) {
            const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j - step));
            const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
            const __m128i p0 = _mm_unpacklo_epi8(previous, zero), p1 = _mm_unpackhi_epi8(previous, zero);
            const __m128i c0 = _mm_unpacklo_epi8(current, zero), c1 = _mm_unpackhi_epi8(current, zero);
            const __m128i r0 = round(_mm_madd_epi16(_mm_unpacklo_epi16(p0, c0), weights));
            const __m128i r1 = round(_mm_madd_epi16(_mm_unpackhi_epi16(p0, c0), weights));
            const __m128i r2 = round(_mm_madd_epi16(_mm_unpacklo_epi16(p1, c1), weights));
            const __m128i r3 = round(_mm_madd_epi16(_mm_unpackhi_epi16(p1, c1), weights));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j),
                             _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
        }
    }
#endif
    for (; j < bytes; ++j) o[j] = Mix(v[j - step], v[j], f);
}

template <int C>
void FillPixels(std::uint8_t* out, int count, const std::uint8_t* background) {
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c) out[i * C + c] = background[c];
}

// Writes a row of `length` pixels into a row of `size` pixels from position `shift` on;
// pixels that land outside are dropped and every other position gets the background. Each
// pixel is blended with the previous one that landed, the first with the background, and when
// f > 0 the position just past the row gets the last pixel blended with the background.
template <int C>
void ShearRow(const std::uint8_t* in, int length, std::uint8_t* out, int size, int shift, int f,
              const std::uint8_t* background, bool blend) {
    const int begin = std::max(0, -shift);
    const int end = std::min(length, size - shift);
    const bool tail = blend && f > 0 && shift + length >= 0 && shift + length < size;
    if (begin >= end) {
        FillPixels<C>(out, size, background);
        if (tail)
            for (int c = 0; c < C; ++c) out[(shift + length) * C + c] = Mix(background[c], background[c], f);
        return;
    }
    // Written: shift + begin .. shift + end - 1, and the tail just after when it lands.
    const int first = shift + begin;
    const int last = shift + end - 1;
    FillPixels<C>(out, first, background);
    std::uint8_t* o = out + static_cast<std::ptrdiff_t>(first) * C;
    const std::uint8_t* v = in + static_cast<std::ptrdiff_t>(begin) * C;
    const int bytes = (end - begin) * C;
    if (blend) {
        for (int c = 0; c < C; ++c) o[c] = Mix(background[c], v[c], f);
        BlendRun(v, o, C, bytes, f);
    } else {
        std::copy(v, v + bytes, o);
    }
    int next = last + 1;
    if (tail) {
        const std::uint8_t* previous = in + static_cast<std::ptrdiff_t>(length - 1) * C;
        for (int c = 0; c < C; ++c) out[next * C + c] = Mix(previous[c], background[c], f);
        ++next;
    }
    FillPixels<C>(out + static_cast<std::ptrdiff_t>(next) * C, size - next, background);
}

// Round(skew) and the fraction left over, in 1/4096 steps, for the second and third shear.
struct Step {
    int shift, f;
};
Step RoundedStep(double skew) {
    const int whole = Round(skew);
    return {whole, Round((skew - whole) * 4096)};
}

// Rows sheared per block before the block is stored transposed.
constexpr int kBlock = 32;

// Pixels in[k × stride] to out[k], k < count.
template <int C>
inline void CopyColumn(const std::uint8_t* in, std::ptrdiff_t stride, std::uint8_t* out, int count) {
    if constexpr (C == 3) {
        // Four-byte moves: the spare byte of each lands where the next pixel goes, and the
        // one read past a pixel is still inside the block.
        for (int i = 0; i + 1 < count; ++i, in += stride, out += 3) std::memcpy(out, in, 4);
        if (count > 0) std::memcpy(out, in, 3);
    } else {
        for (int i = 0; i < count; ++i, in += stride, out += C)
            for (int c = 0; c < C; ++c) out[c] = in[c];
    }
}

// Shears lines begin..end-1 (shear(i, row) writes line i as a row of `size` pixels) and
// stores line i as column i of the target. The vertical shear then runs along rows too, so
// no pass walks down columns, which would touch a new page on every pixel.
template <int C, class Shear>
void ShearIntoColumns(int begin, int end, int size, TImageBuffer& target, const Shear& shear) {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(size) * C;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock * rowBytes));
    for (int i0 = begin; i0 < end; i0 += kBlock) {
        const int count = std::min(kBlock, end - i0);
        for (int i = 0; i < count; ++i) shear(i0 + i, block.data() + i * rowBytes);
        for (int j0 = 0; j0 < size; j0 += kBlock) {
            const int j1 = std::min(j0 + kBlock, size);
            for (int j = j0; j < j1; ++j) {
                const std::uint8_t* in = block.data() + static_cast<std::ptrdiff_t>(j) * C;
                std::uint8_t* out = target.ScanLine(j) + static_cast<std::ptrdiff_t>(i0) * C;
                CopyColumn<C>(in, rowBytes, out, count);
            }
        }
    }
}

// Shear 1 is stored transposed, shear 2 shears those rows (the columns of the picture) and
// stores them transposed back, shear 3 works on rows. A source given up (`consumable`) is
// freed once shear 1 has read it; shear 3 runs in place on rows made wide enough for it when
// it widens them: a batch worker then holds two pictures' worth of memory, not four.
template <int C>
TImageBuffer ThreeShears(const TImageBuffer& source, TImageBuffer* consumable, const RotationPlan& plan,
                         const std::uint8_t* background, bool blend, const ProgressFn& progress) {
    const TPixelFormat format = source.PixelFormat();
    const bool positive = plan.radians > 0;
    const int w = plan.width, h = plan.height, w1 = plan.width1, h2 = plan.height2, w3 = plan.width3;

    TImageBuffer columns;
    columns.AllocateForOverwrite(h, w1, format);  // every pixel is written by shear 1
    ForEachRowBand(
        h,
        [&](int begin, int end) {
            ShearIntoColumns<C>(begin, end, w1, columns, [&](int y, std::uint8_t* row) {
                const double skew = (positive ? y : h - y) * plan.t;
                const int shift = Round(skew);
                const int f = static_cast<int>((skew - shift) * 4096);
                ShearRow<C>(source.ScanLine(y), w, row, w1, shift, f, background, blend);
            });
        },
        ProgressSpan(progress, 0, 30), kBlock);
    if (consumable) *consumable = TImageBuffer();

    const bool inPlace = w3 >= w1;
    TImageBuffer pass2(inPlace ? w3 : w1, h2, format);
    ForEachRowBand(
        w1,
        [&](int begin, int end) {
            ShearIntoColumns<C>(begin, end, h2, pass2, [&](int x, std::uint8_t* row) {
                const Step step = RoundedStep((positive ? w1 - x : x) * plan.s);
                ShearRow<C>(columns.ScanLine(x), h, row, h2, step.shift - plan.offset2, step.f, background, blend);
            });
        },
        ProgressSpan(progress, 30, 65), kBlock);
    columns = TImageBuffer();

    TImageBuffer separate;
    if (!inPlace) separate = TImageBuffer(w3, h2, format);
    TImageBuffer& pass3 = inPlace ? pass2 : separate;
    ForEachRowBand(
        h2,
        [&](int begin, int end) {
            std::vector<std::uint8_t> row(inPlace ? static_cast<std::size_t>(w1) * C : 0);
            for (int y = begin; y < end; ++y) {
                const Step step = RoundedStep((positive ? y : h2 - y) * plan.t);
                const std::uint8_t* in = pass2.ScanLine(y);
                if (inPlace) in = static_cast<const std::uint8_t*>(std::memcpy(row.data(), in, row.size()));
                ShearRow<C>(in, w1, pass3.ScanLine(y), w3, step.shift - plan.offset3, step.f, background, blend);
            }
        },
        ProgressSpan(progress, 65, 100));
    return std::move(pass3);
}

// Rotates a pf8g or pf24RGB plane by the plan into a new buffer. When consumable is &plane,
// the plane's memory is freed as soon as it has been read.
TImageBuffer RotatePlane(const TImageBuffer& plane, TImageBuffer* consumable, const RotationPlan& plan,
                         const std::uint8_t* background, bool blend, const ProgressFn& progress) {
    const int turns = std::abs(plan.quarterTurns);
    const int turnShare = plan.radians == 0 ? 100 : 20;
    TImageBuffer turned;
    for (int i = 0; i < turns; ++i)
        turned = QuarterTurn(i == 0 ? plane : turned, plan.quarterTurns > 0,
                             ProgressSpan(progress, turnShare * i / turns, turnShare * (i + 1) / turns));
    if (plan.radians == 0) return turned;
    const TImageBuffer& source = turns ? turned : plane;
    TImageBuffer* const sourceConsumable = turns ? &turned : consumable;
    const ProgressFn shears = ProgressSpan(progress, turnShare, 100);
    return plane.PixelFormat() == TPixelFormat::pf8g
               ? ThreeShears<1>(source, sourceConsumable, plan, background, blend, shears)
               : ThreeShears<3>(source, sourceConsumable, plan, background, blend, shears);
}

void CheckAngle(double angle) {
    if (!std::isfinite(angle)) throw ImageError("Cannot rotate by an angle of " + std::to_string(angle) + " degrees");
}

}  // namespace

PictureSize RotatedSize(double angle, int width, int height) {
    if (angle == 0) return {width, height};
    CheckAngle(angle);
    const RotationPlan plan = PlanRotation(angle, width, height);
    if (plan.radians == 0) return {plan.width, plan.height};
    return {plan.width3, plan.height2};
}

void Rotate(TImageBuffer& image, double angle, bool antialias, TAntialiasMode, TColor background,
            const ProgressFn& progress) {
    if (image.Empty() || angle == 0) return;
    CheckAngle(angle);
    const RotationPlan plan = PlanRotation(angle, image.Width(), image.Height());
    if (plan.quarterTurns == 0 && plan.radians == 0) return;

    const TRGB c = ColorToRGB(background);
    const TPixelFormat format = image.PixelFormat();
    const TImageBuffer* alpha = image.AlphaChannel();
    const ProgressFn colourProgress = alpha ? ProgressSpan(progress, 0, 75) : progress;
    TImageBuffer result;
    if (format == TPixelFormat::pf1g) {
        // Bilevel pixels are not blended; uncovered corners are white only when every
        // channel of the background is lit.
        const std::uint8_t corner = c.r && c.g && c.b ? 255 : 0;
        TImageBuffer grey(image);
        grey.RemoveAlphaChannel();
        ConvertPixelFormat(grey, TPixelFormat::pf8g);
        result = RotatePlane(grey, &grey, plan, &corner, false, colourProgress);
        ConvertPixelFormat(result, TPixelFormat::pf1g);
    } else if (format == TPixelFormat::pf8g) {
        const auto grey = static_cast<std::uint8_t>(RGBToGray(c));
        result = RotatePlane(image, alpha ? nullptr : &image, plan, &grey, antialias, colourProgress);
    } else {
        const std::uint8_t bgr[3] = {c.b, c.g, c.r};
        if (format == TPixelFormat::pf24RGB) {
            result = RotatePlane(image, alpha ? nullptr : &image, plan, bgr, antialias, colourProgress);
        } else {
            TImageBuffer colour = ToRgb24(image);
            colour.RemoveAlphaChannel();
            result = RotatePlane(colour, &colour, plan, bgr, antialias, colourProgress);
        }
    }
    if (alpha) {
        const std::uint8_t transparent = 0;
        result.SetAlphaChannel(
            RotatePlane(*alpha, nullptr, plan, &transparent, antialias, ProgressSpan(progress, 75, 100)));
    }
    image.Swap(result);
}

}  // namespace imageops
