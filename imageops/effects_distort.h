#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

inline constexpr FormatSet kBumpMappingFormats{TPixelFormat::pf24RGB};
// Relief lighting from the image's own grey values: a light of `colour` at (lightX, lightY)
// reaching width pixels horizontally and height vertically; the image's brightness edges tilt
// the lit surface. intensity is the percentage of the source picture mixed in (100 keeps the
// image). Width or height 0 does nothing.
void BumpMapping(TImageBuffer& image, int lightX, int lightY, int width, int height, int intensity, TRGB colour,
                 const ProgressFn& progress = {});

inline constexpr FormatSet kLensFormats{TPixelFormat::pf24RGB};
// Refraction through an elliptical lens of width × height centred at (centreX, centreY),
// clipped to the image. refraction is the index: 1 bends nothing, a larger magnitude bends
// more, a negative one turns the surface the other way; |refraction| < 1 does nothing.
void Lens(TImageBuffer& image, int centreX, int centreY, int width, int height, double refraction,
          const ProgressFn& progress = {});

inline constexpr FormatSet kWaveFormats{TPixelFormat::pf24RGB};
// Concentric ripples around the image centre: amplitude in pixels, wavelength in pixels
// (the period is 2 × wavelength), phase in degrees. Reflective ripples scale the distance
// from the centre instead of shifting it. Amplitude or wavelength 0 does nothing.
void Wave(TImageBuffer& image, int amplitude, int wavelength, int phase, bool reflective,
          const ProgressFn& progress = {});

}  // namespace imageops
