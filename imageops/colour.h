#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// The channels GammaCorrect acts on, as bits; kAllChannels is the complete set.
enum TChannel : unsigned { chRed = 1, chGreen = 2, chBlue = 4 };
using TChannelSet = unsigned;
inline constexpr TChannelSet kAllChannels = chRed | chGreen | chBlue;

// None of these operations changes the image size or the alpha plane.

inline constexpr FormatSet kAdjustRGBFormats{TPixelFormat::pf24RGB};
// Adds an offset (-100..100 in the dialogs, any value here) to each channel, clamped to 0..255.
void AdjustRGB(TImageBuffer& image, int red, int green, int blue, const ProgressFn& progress = {});

inline constexpr FormatSet kContrastFormats{TPixelFormat::pf24RGB};
// Stretches each channel around its mean by 1 + amount / 10 (amount >= 0) or
// 1 - sqrt(-amount) / 10 (amount < 0); -100 collapses every channel to its mean. The mean is
// a mean of row means, both divisions truncating.
void Contrast(TImageBuffer& image, double amount, const ProgressFn& progress = {});

inline constexpr FormatSet kAdjustHSLFormats{TPixelFormat::pf24RGB};
// Shifts hue by `hue` degrees and saturation and lightness by percent of the full range.
void AdjustHSL(TImageBuffer& image, int hue, int saturation, int lightness, const ProgressFn& progress = {});

// A 48-bit buffer cannot be held, so only 24-bit colour is accepted.
inline constexpr FormatSet kGammaCorrectFormats{TPixelFormat::pf24RGB};
// value = 255 × (value / 255) ^ (1 / gamma) on the chosen channels; gamma > 1 brightens.
void GammaCorrect(TImageBuffer& image, double gamma, TChannelSet channels, const ProgressFn& progress = {});

// Any format; only 24-bit colour changes (a bilevel image stays bilevel).
inline constexpr FormatSet kConvertToGrayFormats{};
// Sets every channel to the pixel's grey value (21 R + 71 G + 8 B) div 100.
void ConvertToGray(TImageBuffer& image, const ProgressFn& progress = {});

// Any format: grey and colour values v become max - v, bilevel bits invert, a palette image
// inverts its palette.
inline constexpr FormatSet kNegativeFormats{};
void Negative(TImageBuffer& image, const ProgressFn& progress = {});

inline constexpr FormatSet kAutoEqualizeFormats{TPixelFormat::pf24RGB};
// Histogram equalization guided by grey values and smoothed by the 3 × 3 mean colour.
void AutoEqualize(TImageBuffer& image, const ProgressFn& progress = {});

}  // namespace imageops
