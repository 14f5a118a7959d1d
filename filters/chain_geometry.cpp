/*
 * Predicts the picture size a filter chain produces without touching pixels. It walks the ticked
 * entries in list order and feeds each step's output size into the next. Each caption is mapped to
 * a kind through the catalogue, and StepSize asks the imageops geometry helpers for the sizes that
 * crops, resizes and rotations give; every other kind passes the size through. Errors from those
 * helpers propagate out of the loop.
 */
#include "filters/chain_geometry.h"

#include "filters/chain_applier.h"
#include "filters/filter_catalogue.h"
#include "filters/resize_sides.h"

namespace filters {
namespace {

using imageops::PictureSize;

// Passes the size through unchanged once CheckImageSize has accepted it; only the resize step goes
// through this.
PictureSize Checked(PictureSize size) {
    imageops::CheckImageSize(size.width, size.height);
    return size;
}

PictureSize StepSize(FilterKind kind, const FilterParams& params, int width, int height) {
    switch (kind) {
        case FilterKind::TurnLeft:
        case FilterKind::TurnRight:
            // Both quarter turns share one call with 90 degrees, since only the resulting size is
            // wanted here.
            return imageops::RotatedSize(90.0, width, height);
        case FilterKind::Rotate:
            return imageops::RotatedSize(params.rotate, width, height);
        case FilterKind::Crop: {
            // Corners are worked out against the current size, so percent margins apply to
            // whatever earlier steps produced.
            const CropCorners c = CropCornersFor(params, width, height);
            return imageops::CropSize(width, height, c.x1, c.y1, c.x2, c.y2);
        }
        case FilterKind::Resize:
            // When ResizeSides gives no sides, this step leaves the size as it is.
            if (const std::optional<ResampleSides> sides = ResizeSides(params, width, height))
                return Checked(imageops::ResampleSize(sides->width, sides->height, width, height));
            return {width, height};
        case FilterKind::Watermark:
        case FilterKind::Mirror:
        case FilterKind::Flip:
        case FilterKind::Gray:
        case FilterKind::Negative:
        case FilterKind::EdgeDetect:
        case FilterKind::ClearRedEyes:
        case FilterKind::Brightness:
        case FilterKind::Contrast:
        case FilterKind::ColorBalance:
        case FilterKind::HueSaturation:
        case FilterKind::Gamma:
        case FilterKind::Blur:
        case FilterKind::Sharpen:
        case FilterKind::Equalize:
        case FilterKind::BumpMap:
        case FilterKind::Lens:
        case FilterKind::Wave:
        case FilterKind::Morph:
        case FilterKind::FFT:
        case FilterKind::UserFilter:
        case FilterKind::Edges:
        case FilterKind::Emboss:
        case FilterKind::HightPass1:
        case FilterKind::HightPass2:
        case FilterKind::HightPass3:
        case FilterKind::LowPass1:
        case FilterKind::LowPass2:
            // Every remaining kind is listed instead of a default, which keeps the switch
            // exhaustive for compilers that warn on an unhandled enumerator.
            break;
    }
    return {width, height};
}

}  // namespace

PictureSize ChainOutputSize(const FilterList& list, const FilterParams& params, PictureSize size) {
    for (const FilterEntry& entry : list.Entries()) {
        if (!entry.ticked) continue;
        // Captions that name no filter are skipped, and so is every step once a side has reached
        // zero or less.
        const std::optional<FilterKind> kind = FindFilter(entry.caption);
        // The operations leave an empty picture as it is.
        if (!kind || size.width <= 0 || size.height <= 0) continue;
        size = StepSize(*kind, params, static_cast<int>(size.width), static_cast<int>(size.height));
    }
    return size;
}

}  // namespace filters
