#pragma once

#include <optional>

#include "filters/filter_params.h"

namespace filters {

// What the resize step hands to Resample: each side in pixels, -1 to follow the other side's
// aspect ratio, 0 to keep the side.
struct ResampleSides {
    int width, height;
    bool operator==(const ResampleSides&) const = default;
};

// The sides the resize step resamples a width × height picture to, or nothing when the step
// leaves it as it is: both sides "Auto" (or negative); by the longest or shortest side with no side set
// (0 or less); or, with resizeNoEnlarge, a target no smaller than the picture in either
// direction (a picture already at or below the size keeps its pixels untouched).
std::optional<ResampleSides> ResizeSides(const FilterParams& params, int width, int height);

}  // namespace filters
