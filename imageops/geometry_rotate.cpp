#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <string>

#include "imageops/colour_math.h"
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
    double radians = 0;  // 0: quarter turns only
    double t = 0, s = 0;  // |tan(q / 2)|, |sin q|
    int width = 0, height = 0;
    int width1 = 0;               // after the first horizontal shear
    int fullHeight2 = 0, offset2 = 0, height2 = 0;  // the vertical shear
    int offset3 = 0, width3 = 0;  // the second horizontal shear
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

// Writes one line of `length` pixels (C bytes each, `inStep` bytes apart) into a line of
// `size` pixels from position `shift` on; pixels that land outside are dropped. Each pixel is
// blended with the previous one that landed, the first with the background, and when f > 0
// the position just past the line gets the last pixel blended with the background.
template <int C>
void ShearLine(const std::uint8_t* in, std::ptrdiff_t inStep, int length, std::uint8_t* out,
               std::ptrdiff_t outStep, int size, int shift, int f, const std::uint8_t* background, bool blend) {
    const int begin = std::max(0, -shift);
    const int end = std::min(length, size - shift);
    std::uint8_t previous[C];
    for (int c = 0; c < C; ++c) previous[c] = background[c];
    for (int i = begin; i < end; ++i) {
        const std::uint8_t* v = in + i * inStep;
        std::uint8_t* o = out + (shift + i) * outStep;
        for (int c = 0; c < C; ++c) {
            o[c] = blend ? Mix(previous[c], v[c], f) : v[c];
            previous[c] = v[c];
        }
    }
    const int tail = shift + length;
    if (blend && f > 0 && tail >= 0 && tail < size) {
        std::uint8_t* o = out + tail * outStep;
        for (int c = 0; c < C; ++c) o[c] = Mix(previous[c], background[c], f);
    }
}

template <int C>
TImageBuffer Filled(int width, int height, TPixelFormat format, const std::uint8_t* background) {
    TImageBuffer buffer(width, height, format);
    ForEachRowBand(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* row = buffer.ScanLine(y);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < C; ++c) row[x * C + c] = background[c];
        }
    });
    return buffer;
}

// Round(skew) and the fraction left over, in 1/4096 steps, for the second and third shear.
struct Step {
    int shift, f;
};
Step RoundedStep(double skew) {
    const int whole = Round(skew);
    return {whole, Round((skew - whole) * 4096)};
}

template <int C>
TImageBuffer ThreeShears(const TImageBuffer& source, const RotationPlan& plan, const std::uint8_t* background,
                         bool blend, const ProgressFn& progress) {
    const TPixelFormat format = source.PixelFormat();
    const bool positive = plan.radians > 0;
    const int w = plan.width, h = plan.height, w1 = plan.width1, h2 = plan.height2, w3 = plan.width3;

    TImageBuffer pass1 = Filled<C>(w1, h, format, background);
    ForEachRowBand(
        h,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const double skew = (positive ? y : h - y) * plan.t;
                const int shift = Round(skew);
                const int f = static_cast<int>((skew - shift) * 4096);
                ShearLine<C>(source.ScanLine(y), C, w, pass1.ScanLine(y), C, w1, shift, f, background, blend);
            }
        },
        ProgressSpan(progress, 0, 30));

    TImageBuffer pass2 = Filled<C>(w1, h2, format, background);
    ForEachRowBand(
        w1,
        [&](int begin, int end) {
            for (int x = begin; x < end; ++x) {
                const Step step = RoundedStep((positive ? w1 - x : x) * plan.s);
                ShearLine<C>(pass1.ScanLine(0) + x * C, pass1.RowLength(), h, pass2.ScanLine(0) + x * C,
                             pass2.RowLength(), h2, step.shift - plan.offset2, step.f, background, blend);
            }
        },
        ProgressSpan(progress, 30, 65));
    pass1 = TImageBuffer();

    TImageBuffer pass3 = Filled<C>(w3, h2, format, background);
    ForEachRowBand(
        h2,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const Step step = RoundedStep((positive ? y : h2 - y) * plan.t);
                ShearLine<C>(pass2.ScanLine(y), C, w1, pass3.ScanLine(y), C, w3, step.shift - plan.offset3, step.f,
                             background, blend);
            }
        },
        ProgressSpan(progress, 65, 100));
    return pass3;
}

// Rotates a pf8g or pf24RGB plane by the plan into a new buffer.
TImageBuffer RotatePlane(const TImageBuffer& plane, const RotationPlan& plan, const std::uint8_t* background,
                         bool blend, const ProgressFn& progress) {
    const int turns = std::abs(plan.quarterTurns);
    const int turnShare = plan.radians == 0 ? 100 : 20;
    TImageBuffer turned;
    for (int i = 0; i < turns; ++i)
        turned = QuarterTurn(i == 0 ? plane : turned, plan.quarterTurns > 0,
                             ProgressSpan(progress, turnShare * i / turns, turnShare * (i + 1) / turns));
    if (plan.radians == 0) return turned;
    const TImageBuffer& source = turns ? turned : plane;
    const ProgressFn shears = ProgressSpan(progress, turnShare, 100);
    return plane.PixelFormat() == TPixelFormat::pf8g ? ThreeShears<1>(source, plan, background, blend, shears)
                                                     : ThreeShears<3>(source, plan, background, blend, shears);
}

}  // namespace

void Rotate(TImageBuffer& image, double angle, bool antialias, TAntialiasMode, TColor background,
            const ProgressFn& progress) {
    if (image.Empty() || angle == 0) return;
    if (!std::isfinite(angle)) throw ImageError("Cannot rotate by an angle of " + std::to_string(angle) + " degrees");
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
        result = RotatePlane(grey, plan, &corner, false, colourProgress);
        ConvertPixelFormat(result, TPixelFormat::pf1g);
    } else if (format == TPixelFormat::pf8g) {
        const auto grey = static_cast<std::uint8_t>(RGBToGray(c));
        result = RotatePlane(image, plan, &grey, antialias, colourProgress);
    } else {
        const std::uint8_t bgr[3] = {c.b, c.g, c.r};
        if (format == TPixelFormat::pf24RGB) {
            result = RotatePlane(image, plan, bgr, antialias, colourProgress);
        } else {
            TImageBuffer colour = ToRgb24(image);
            colour.RemoveAlphaChannel();
            result = RotatePlane(colour, plan, bgr, antialias, colourProgress);
        }
    }
    if (alpha) {
        const std::uint8_t transparent = 0;
        result.SetAlphaChannel(RotatePlane(*alpha, plan, &transparent, antialias, ProgressSpan(progress, 75, 100)));
    }
    image.Swap(result);
}

}  // namespace imageops
