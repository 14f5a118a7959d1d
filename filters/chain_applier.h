#pragma once

#include <cstdint>

#include "filters/filter_list.h"
#include "filters/filter_params.h"
#include "filters/text_raster.h"
#include "filters/watermark_settings.h"
#include "imageops/image_view.h"

namespace filters {

// What the chain reads besides the view. The effect filters take their values from the
// view's own processor (view.Proc().EffectParams), so each view can carry its own copy.
struct ChainInputs {
    const FilterList& list;
    const FilterParams& params;
    // Changed by the renderer only as its dialog would (an empty text becomes " "); a caller
    // running several chains at once gives each its own copy.
    WatermarkSettings& watermark;
    const TextRaster& raster;
};

// Applies every ticked entry of the list, top to bottom, to the view's layer 0 in place. A
// caption that names no filter, and "Morph*" and "FFT*", change nothing. The first operation
// that throws leaves the rest of the chain unapplied and the exception propagates.
void ApplyChain(imageops::TImageView& view, const ChainInputs& inputs);

// The rectangle a crop keeps: inclusive corners.
struct CropCorners {
    std::int32_t x1, y1, x2, y2;
    bool operator==(const CropCorners&) const = default;
};
// The corners for a width × height picture: margins in pixels when cropPixels is 0, else in
// percent of the side, truncated toward zero. 32-bit arithmetic throughout, every product and
// difference wrapping modulo 2^32, so absurd margins give absurd corners (which Crop refuses)
// rather than undefined behaviour.
CropCorners CropCornersFor(const FilterParams& params, std::int32_t width, std::int32_t height);

}  // namespace filters
