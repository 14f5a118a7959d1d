#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

enum class TFlipDir : int { fdHorizontal, fdVertical };
enum class TAntialiasMode : int { amFast, amBilinear, amBicubic };

// A picture's size in pixels, wide enough for what a request may ask before it is checked.
struct PictureSize {
    std::int64_t width = 0, height = 0;
    bool operator==(const PictureSize&) const = default;
};

// These operations move pixels: each gives the alpha plane, when there is one, the same
// geometric change, so colour and alpha always stay the same size. All accept the buffer in
// its current pixel format.

inline constexpr FormatSet kCropFormats{};
// Keeps the rectangle with corners (x1, y1) and (x2, y2), both inclusive. Parts of the
// rectangle outside the image come out black (alpha 0). Throws ImageError when x2 < x1 or
// y2 < y1 (nothing would be left) or the size exceeds the pixel limit.
void Crop(TImageBuffer& image, int x1, int y1, int x2, int y2);
// The size Crop leaves of a width × height picture (not empty), throwing as Crop does.
PictureSize CropSize(int width, int height, int x1, int y1, int x2, int y2);

inline constexpr FormatSet kResampleFormats{};
// Resamples to width × height; -1 follows the aspect ratio of the other side, 0 keeps that
// side, other negative sizes count by their magnitude; nothing happens when both are
// negative or the image is empty. rfNone point-samples in any format; the kernel filters
// (rfTriangle..rfMitchell, rfNearest, rfLinear) and rfFastLinear work on 8-bit grey or
// 24-bit colour and turn other formats into 24-bit colour. Alpha-0 pixels first become grey
// 128 so they do not bleed their hidden colour. Throws ImageError for a size over the pixel
// limit and for the filters that have no resampler (rfBilinear and later).
void Resample(TImageBuffer& image, int width, int height, TResampleFilter filter, const ProgressFn& progress = {});
// The size Resample gives a currentWidth × currentHeight picture (not empty) for the requested
// sides, not both negative; not yet checked against the pixel limit.
PictureSize ResampleSize(int width, int height, int currentWidth, int currentHeight);

inline constexpr FormatSet kRotateFormats{};
// Rotates counter-clockwise by angle degrees (cut to thousandths): whole quarter turns first,
// exactly, then the rest (-45..45) by three shears blended in 1/4096 steps when antialias is
// on. background is a TColor (system colours allowed) for the uncovered corners; on an alpha
// plane they become 0. The mode only matters to a rotation this program never asks for; every
// mode runs the shears. Bilevel images are rotated without blending. Throws ImageError for an
// angle that is not finite or a result over the pixel limit.
void Rotate(TImageBuffer& image, double angle, bool antialias, TAntialiasMode mode, TColor background,
            const ProgressFn& progress = {});
// The size Rotate gives a width × height picture (not empty), throwing as Rotate does.
PictureSize RotatedSize(double angle, int width, int height);

inline constexpr FormatSet kFlipFormats{};
// fdHorizontal exchanges left and right, fdVertical top and bottom.
void Flip(TImageBuffer& image, TFlipDir direction);

}  // namespace imageops
