/*
 * Wraps the neighbourhood filters and distortion effects as TImageProc methods on the view's
 * current layer. Each runs only when Prepare returns a buffer for its format set. Unlike the
 * colour and geometry wrappers, these pass OnProgress directly instead of going through Progress,
 * and send no closing 100, so the last report is whatever the operation itself sends.
 */
#include "imageops/blur.h"
#include "imageops/convolution.h"
#include "imageops/edge_shen_castan.h"
#include "imageops/effects_distort.h"
#include "imageops/image_proc.h"
#include "imageops/red_eye.h"
#include "imageops/sharpen.h"

namespace imageops {

void TImageProc::Blur(double radius) {
    // A nullptr from Prepare (empty picture, no accepted format, auto-conversion off or failed)
    // skips the filter without any report.
    if (TImageBuffer* image = Prepare(kBlurFormats)) imageops::Blur(*image, radius, OnProgress);
}

void TImageProc::Sharpen(int intensity, int neighbourhood) {
    if (TImageBuffer* image = Prepare(kSharpenFormats)) imageops::Sharpen(*image, intensity, neighbourhood, OnProgress);
}

void TImageProc::ApplyFilter(const TConvKernel& kernel) {
    if (TImageBuffer* image = Prepare(kApplyFilterFormats)) imageops::ApplyFilter(*image, kernel, OnProgress);
}

void TImageProc::ApplyFilterPreset(int index) {
    // The index is passed on as given; its range is handled by imageops::ApplyFilterPreset.
    if (TImageBuffer* image = Prepare(kApplyFilterPresetFormats))
        imageops::ApplyFilterPreset(*image, index, OnProgress);
}

void TImageProc::EdgeDetectShenCastan(double ratio, double smooth, int windowSize, int thinFactor, bool hysteresis) {
    if (TImageBuffer* image = Prepare(kEdgeDetectShenCastanFormats))
        imageops::EdgeDetectShenCastan(*image, ratio, smooth, windowSize, thinFactor, hysteresis, OnProgress);
}

void TImageProc::RemoveRedEyes() {
    if (TImageBuffer* image = Prepare(kRemoveRedEyesFormats)) imageops::RemoveRedEyes(*image, OnProgress);
}

void TImageProc::BumpMapping(int lightX, int lightY, int width, int height, int intensity, TRGB colour) {
    if (TImageBuffer* image = Prepare(kBumpMappingFormats))
        imageops::BumpMapping(*image, lightX, lightY, width, height, intensity, colour, OnProgress);
}

void TImageProc::Lens(int centreX, int centreY, int width, int height, double refraction) {
    if (TImageBuffer* image = Prepare(kLensFormats))
        imageops::Lens(*image, centreX, centreY, width, height, refraction, OnProgress);
}

void TImageProc::Wave(int amplitude, int wavelength, int phase, bool reflective) {
    if (TImageBuffer* image = Prepare(kWaveFormats))
        imageops::Wave(*image, amplitude, wavelength, phase, reflective, OnProgress);
}

}  // namespace imageops
