#pragma once

#include "filters/filter_list.h"
#include "filters/filter_params.h"
#include "imageops/geometry.h"

namespace filters {

// The size the chain gives a picture of this size, worked out on the sizes alone, step by step
// as ApplyChain runs them: crop, resize, the turns and the free rotation change it, every other
// filter keeps it. Throws imageops::ImageError where the chain would (a crop that leaves
// nothing, a size over the pixel limit, an angle that is not finite).
imageops::PictureSize ChainOutputSize(const FilterList& list, const FilterParams& params, imageops::PictureSize size);

}  // namespace filters
