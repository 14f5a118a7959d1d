/*
 * Applies a filter list to an image view. Each ticked entry's caption is looked up in the
 * catalogue to get a FilterKind. kChainSteps maps each kind to an operation on the view's
 * processor, which reads its values from the shared FilterParams, the watermark settings or the
 * view's own effect record. A compile-time check keeps the table in step with the catalogue, entry
 * for entry. CropCornersFor computes crop rectangles with wrapping 32-bit arithmetic, so any
 * margins give defined results.
 */
#include "filters/chain_applier.h"

#include "filters/filter_catalogue.h"
#include "filters/resize_sides.h"
#include "filters/watermark_render.h"

namespace filters {
namespace {

using imageops::TImageView;

using Operation = void (*)(TImageView& view, const ChainInputs& inputs);

// The quarter turns and the free rotation all blend, fast mode, on the view's background.
void RotateBy(TImageView& view, double angle) { view.Proc().Rotate(angle, true, imageops::TAntialiasMode::amFast, -1); }

// Settings stored in tenths (gamma, blur radius) scale by an extended-precision tenth, so a
// stored 10 gives exactly 1.0.
double Tenths(int value) { return static_cast<double>(static_cast<long double>(value) * 0.1L); }

void Nothing(TImageView&, const ChainInputs&) {}

// The table's lambdas capture nothing, so they convert to the Operation function pointer, which
// lets kChainSteps be constexpr.
struct ChainStep {
    FilterKind kind;
    Operation run;
};

// Caption to operation, in the catalogue's order (checked below).
constexpr ChainStep kChainSteps[] = {
    {FilterKind::Watermark,
     [](TImageView& v, const ChainInputs& in) { RenderWatermark(in.watermark, v.Bitmap(), v.Bitmap(), in.raster); }},
    {FilterKind::Mirror, [](TImageView& v, const ChainInputs&) { v.Proc().Flip(imageops::TFlipDir::fdVertical); }},
    {FilterKind::Flip, [](TImageView& v, const ChainInputs&) { v.Proc().Flip(imageops::TFlipDir::fdHorizontal); }},
    {FilterKind::TurnLeft, [](TImageView& v, const ChainInputs&) { RotateBy(v, 90.0); }},
    {FilterKind::TurnRight, [](TImageView& v, const ChainInputs&) { RotateBy(v, -90.0); }},
    {FilterKind::Rotate, [](TImageView& v, const ChainInputs& in) { RotateBy(v, in.params.rotate); }},
    {FilterKind::Gray, [](TImageView& v, const ChainInputs&) { v.Proc().ConvertToGray(); }},
    {FilterKind::Negative, [](TImageView& v, const ChainInputs&) { v.Proc().Negative(); }},
    {FilterKind::EdgeDetect,
     [](TImageView& v, const ChainInputs&) { v.Proc().EdgeDetectShenCastan(0.99, 0.9, 7, 0, true); }},
    {FilterKind::ClearRedEyes, [](TImageView& v, const ChainInputs&) { v.Proc().RemoveRedEyes(); }},
    {FilterKind::Crop,
     [](TImageView& v, const ChainInputs& in) {
         // The corners are computed from the picture's current size, which earlier steps in the
         // chain, such as a resize, may have changed.
         const CropCorners c = CropCornersFor(in.params, v.Bitmap().Width(), v.Bitmap().Height());
         v.Proc().Crop(c.x1, c.y1, c.x2, c.y2);
     }},
    {FilterKind::Resize,
     [](TImageView& v, const ChainInputs& in) {
         const FilterParams& p = in.params;
         const std::optional<ResampleSides> sides = ResizeSides(p, v.Bitmap().Width(), v.Bitmap().Height());
         // When ResizeSides gives no sides, the picture is left as it is. Otherwise the low byte
         // of resample selects the resampling filter.
         if (!sides) return;
         v.Proc().Resample(sides->width, sides->height, static_cast<imageops::TResampleFilter>(p.resample & 0xFF));
     }},
    {FilterKind::Brightness,
     [](TImageView& v, const ChainInputs& in) {
         // The same brightness value is passed for all three channels.
         const int b = in.params.brightness;
         v.Proc().AdjustRGB(b, b, b);
     }},
    {FilterKind::Contrast, [](TImageView& v, const ChainInputs& in) { v.Proc().Contrast(in.params.contrast); }},
    {FilterKind::ColorBalance,
     [](TImageView& v, const ChainInputs& in) {
         v.Proc().AdjustRGB(in.params.Color1, in.params.Color2, in.params.Color3);
     }},
    {FilterKind::HueSaturation,
     [](TImageView& v, const ChainInputs& in) { v.Proc().AdjustHSL(in.params.Hue1, in.params.Hue2, in.params.Hue3); }},
    {FilterKind::Gamma,
     [](TImageView& v, const ChainInputs& in) {
         const FilterParams& p = in.params;
         // Each nonzero flag adds its channel: with Gamma1 and Gamma3 set the set is red | blue,
         // and with none set it is empty.
         const imageops::TChannelSet channels = (p.Gamma1 ? imageops::chRed : 0u) |
                                                (p.Gamma2 ? imageops::chGreen : 0u) |
                                                (p.Gamma3 ? imageops::chBlue : 0u);
         v.Proc().GammaCorrect(Tenths(p.Gamma), channels);
     }},
    {FilterKind::Blur, [](TImageView& v, const ChainInputs& in) { v.Proc().Blur(Tenths(in.params.blur)); }},
    {FilterKind::Sharpen,
     [](TImageView& v, const ChainInputs& in) { v.Proc().Sharpen(in.params.Sharpen1, in.params.Sharpen2); }},
    {FilterKind::Equalize, [](TImageView& v, const ChainInputs&) { v.Proc().AutoEqualize(); }},
    // The effects take their values from the view's own record.
    {FilterKind::BumpMap,
     [](TImageView& v, const ChainInputs&) {
         const imageops::TEffectParams& e = v.Proc().EffectParams;
         v.Proc().BumpMapping(e.bumpMapLeft, e.bumpMapTop, e.bumpMapWidth, e.bumpMapHeight, e.bumpMapSrc, e.bumpMapCol);
     }},
    {FilterKind::Lens,
     [](TImageView& v, const ChainInputs&) {
         const imageops::TEffectParams& e = v.Proc().EffectParams;
         v.Proc().Lens(e.lensLeft, e.lensTop, e.lensWidth, e.lensHeight, e.lensRef);
     }},
    {FilterKind::Wave,
     [](TImageView& v, const ChainInputs&) {
         const imageops::TEffectParams& e = v.Proc().EffectParams;
         v.Proc().Wave(e.waveAmplitude, e.waveWavelength, e.wavePhase, e.waveReflect);
     }},
    // Their values live in the record and in presets, but the chain applies nothing for them.
    {FilterKind::Morph, Nothing},
    {FilterKind::FFT, Nothing},
    {FilterKind::UserFilter,
     [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilter(v.Proc().EffectParams.userFilter); }},
    {FilterKind::Edges, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(2); }},
    {FilterKind::Emboss, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(3); }},
    {FilterKind::HightPass1, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(4); }},
    {FilterKind::HightPass2, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(5); }},
    {FilterKind::HightPass3, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(6); }},
    {FilterKind::LowPass1, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(7); }},
    {FilterKind::LowPass2, [](TImageView& v, const ChainInputs&) { v.Proc().ApplyFilterPreset(8); }},
};

// Adding a catalogue entry without a step, or reordering either list, makes the static_assert
// below fail at compile time.
constexpr bool StepsFollowCatalogue() {
    if (std::size(kChainSteps) != std::size(kFilterCatalogue)) return false;
    for (std::size_t i = 0; i < std::size(kChainSteps); ++i)
        if (kChainSteps[i].kind != kFilterCatalogue[i].kind) return false;
    return true;
}
static_assert(StepsFollowCatalogue(), "one step per catalogue name, in the catalogue's order");

// An unknown caption gives nullptr, which ApplyChain skips.
const ChainStep* StepFor(const std::string& caption) {
    const std::optional<FilterKind> kind = FindFilter(caption);
    if (!kind) return nullptr;
    for (const ChainStep& step : kChainSteps)
        if (step.kind == *kind) return &step;
    return nullptr;
}

// Two's-complement wrapping, as 32-bit arithmetic without overflow checks gives.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
// Multiplying as unsigned wraps modulo 2^32. For example, 100000 × 50000 wraps to 705032704, so
// Percent(100000, 50000) gives 7050327.
std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// Truncating division; the one quotient that overflows (INT32_MIN / -1) cannot occur with 100.
std::int32_t Percent(std::int32_t side, std::int32_t margin) { return Mul(side, margin) / 100; }

}  // namespace

// Percent margins 10, 20, 10, 20 on a 200 × 100 picture give x1 = 20, y1 = 20, x2 = 199 - 20 = 179
// and y2 = 99 - 20 = 79. Pixel margins of 5 on each side of the same picture give 5, 5, 194, 94.
CropCorners CropCornersFor(const FilterParams& p, std::int32_t width, std::int32_t height) {
    // right and bottom are the last column and row, because the corners are inclusive.
    const std::int32_t right = Sub(width, 1), bottom = Sub(height, 1);
    if (p.cropPixels == 0) return {p.cropNumber1, p.cropNumber2, Sub(right, p.cropNumber3), Sub(bottom, p.cropNumber4)};
    return {Percent(width, p.cropNumber1), Percent(height, p.cropNumber2), Sub(right, Percent(width, p.cropNumber3)),
            Sub(bottom, Percent(height, p.cropNumber4))};
}

void ApplyChain(TImageView& view, const ChainInputs& inputs) {
    // Indexes, not iterators: the list is read afresh at every step.
    for (int i = 0; i < inputs.list.Count(); ++i) {
        const FilterEntry& entry = inputs.list.Entries()[static_cast<std::size_t>(i)];
        // Unticked entries are passed over but stay in the list.
        if (!entry.ticked) continue;
        // The current layer is set to 0 before every step, so each step acts on layer 0.
        view.SetLayersCurrent(0);
        if (const ChainStep* step = StepFor(entry.caption)) step->run(view, inputs);
    }
}

}  // namespace filters
