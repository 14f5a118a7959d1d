#pragma once

#include <functional>

#include "imageops/colour.h"
#include "imageops/convolution.h"
#include "imageops/effect_params.h"
#include "imageops/geometry.h"
#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

class TImageView;

// Runs operations in place on the current layer of its view, behind the pixel-format gate,
// and forwards their progress.
class TImageProc {
public:
    explicit TImageProc(TImageView& view) : m_view(view) {}
    TImageProc(const TImageProc&) = delete;
    TImageProc& operator=(const TImageProc&) = delete;

    // Converts an unaccepted buffer to an accepted format when allowed.
    bool AutoConvertFormat = true;
    // Receives 0..100 while an operation runs.
    ProgressFn OnProgress;

    // The pixel-format gate: the current buffer, converted when needed, or nullptr when the
    // operation must not run.
    TImageBuffer* Prepare(FormatSet accepted);
    void Progress(int percent) const {
        if (OnProgress) OnProgress(percent);
    }

    // Colour, tone and geometry operations.
    void AdjustRGB(int red, int green, int blue);
    void Contrast(double amount);
    void AdjustHSL(int hue, int saturation, int lightness);
    void GammaCorrect(double gamma, TChannelSet channels);
    void ConvertToGray();
    void Negative();
    void AutoEqualize();
    void Crop(int x1, int y1, int x2, int y2);
    void Resample(int width, int height, TResampleFilter filter);
    // background -1: the view's Background colour.
    void Rotate(double angle, bool antialias, TAntialiasMode mode, TColor background);
    void Flip(TFlipDir direction);

    // Neighbourhood filters and effects.

    // The effect filters' values; the after view's record is the one presets store.
    TEffectParams EffectParams;
    void Blur(double radius);
    void Sharpen(int intensity, int neighbourhood);
    void ApplyFilter(const TConvKernel& kernel);
    void ApplyFilterPreset(int index);
    // Leaves a pf1g image.
    void EdgeDetectShenCastan(double ratio, double smooth, int windowSize, int thinFactor, bool hysteresis);
    void RemoveRedEyes();
    void BumpMapping(int lightX, int lightY, int width, int height, int intensity, TRGB colour);
    void Lens(int centreX, int centreY, int width, int height, double refraction);
    void Wave(int amplitude, int wavelength, int phase, bool reflective);

private:
    TImageView& m_view;
};

// The format the gate converts to, or pfNull when none; exposed for tests.
TPixelFormat GateTarget(TPixelFormat present, FormatSet accepted);

}  // namespace imageops
