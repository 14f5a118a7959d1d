/*
 * Finds the sides the resize step resamples to, or nullopt when the step leaves the picture alone.
 * The longest-side and shortest-side modes replace the stored width and height with one set side
 * and -1 for the other.
 */
#include "filters/resize_sides.h"

#include "imageops/geometry.h"

namespace filters {

std::optional<ResampleSides> ResizeSides(const FilterParams& params, int width, int height) {
    ResampleSides sides{params.resizeWidth, params.resizeHeight};
    if (params.resizeMode == kResizeLongestSide || params.resizeMode == kResizeShortestSide) {
        if (params.resizeSide <= 0) return std::nullopt;
        // A square picture takes the side both ways, whichever edge is named.
        const bool landscape = width >= height;
        // Example: 800×600 with longest side 400 is landscape, so {400, -1}; with shortest side it
        // gives {-1, 400}.
        const bool byWidth = params.resizeMode == kResizeLongestSide ? landscape : !landscape;
        sides = byWidth ? ResampleSides{params.resizeSide, -1} : ResampleSides{-1, params.resizeSide};
    }
    if (sides.width < 0 && sides.height < 0) return std::nullopt;
    if (params.resizeNoEnlarge && width > 0 && height > 0) {
        const imageops::PictureSize target = imageops::ResampleSize(sides.width, sides.height, width, height);
        // The test is on the resolved target, so one side under the picture is enough to resample.
        if (target.width >= width && target.height >= height) return std::nullopt;
    }
    return sides;
}

}  // namespace filters
