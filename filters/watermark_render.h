#pragma once

#include <optional>

#include "filters/text_raster.h"
#include "filters/watermark_settings.h"
#include "imageops/image_view.h"

namespace filters {

// The face used while no entry of the typeface list is selected.
inline constexpr const char* kFallbackFace = "DejaVu Sans";

// Stamps the watermark of the settings onto source and puts the result, pf24RGB without an
// alpha plane, into destination (which may be source itself). A single mark that reaches past
// an edge enlarges the result to hold it, the uncovered part in the button-face colour; a
// tiled mark keeps the source's size. With neither text nor picture enabled the destination
// gets an unchanged copy. An empty text becomes " " in the settings, as the dialog's text
// field does. A step, font size or border size that is not a whole number throws
// base::ConvertError and leaves destination as it was.
void RenderWatermark(WatermarkSettings& settings, const imageops::TImageBuffer& source,
                     imageops::TImageBuffer& destination, const TextRaster& raster);

// The steps, exposed for tests.

// The mark composed for a width × height picture: the text block, the picture beside it and
// the frame under both, as one layer at (0, 0); nullopt when neither text nor picture is
// enabled.
std::optional<imageops::TLayer> BuildMark(WatermarkSettings& settings, int width, int height, const TextRaster& raster);

struct MarkOrigin {
    long long x;
    long long y;
};
// The mark's top-left corner on a width × height picture for a position 0..8. The steps are
// distances from the nearest edge for the outer rows and columns and offsets from the centre
// for the middle ones; halves truncate toward zero.
MarkOrigin PlaceMark(int position, int width, int height, int markWidth, int markHeight, int xStep, int yStep);

// The first column (or row) of a grid of `size`-pixel tiles through `origin`: the last of
// origin, origin - size, ... that is still >= -size; 0 when origin itself lies below -size.
int TileStart(long long origin, int size);

// Covers base with copies of the mark from (startX, startY) on, abutting, each at the given
// opacity (0..255) instead of the mark's own, composed straight into base with the layer
// flattening's arithmetic: the same pixels as one layer per tile flattened onto base.
void TileMark(imageops::TImageBuffer& base, const imageops::TLayer& mark, int startX, int startY, int opacity);

}  // namespace filters
