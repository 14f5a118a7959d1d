/*
 * Composites a source buffer onto this 24-bit buffer at (x, y). The source is converted to 24-bit
 * and resized first, then blended pixel by pixel through CompositeOver, which also combines the
 * two alpha planes.
 */
#include "imageops/merge_with_alpha.h"

#include <algorithm>

#include "imageops/geometry.h"
#include "imageops/image_buffer.h"
#include "imageops/pixel_convert.h"

namespace imageops {

void TImageBuffer::MergeWithAlpha(const TImageBuffer& source, int x, int y, int width, int height, int transparency,
                                  TResampleFilter filter, TBlendOperation) {
    if (m_format != TPixelFormat::pf24RGB) throw ImageError("MergeWithAlpha needs a 24-bit destination");
    // A negative width or height means the source's own size.
    if (width < 0) width = source.Width();
    if (height < 0) height = source.Height();
    TImageBuffer src = ToRgb24(source);
    if (width != src.Width() || height != src.Height()) Resample(src, width, height, filter);

    // A negative x or y clips the source instead of shifting it off the edge; e.g. x -3 skips 3
    // source columns and starts drawing at column 0.
    const int skipX = x < 0 ? -x : 0;
    const int skipY = y < 0 ? -y : 0;
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int x1 = static_cast<int>(std::min<long long>(m_width, static_cast<long long>(x) + src.Width() - skipX));
    const int y1 = static_cast<int>(std::min<long long>(m_height, static_cast<long long>(y) + src.Height() - skipY));
    if (y1 <= y || x1 <= x) return;

    TImageBuffer& srcAlpha = src.GetAlphaChannel();
    TImageBuffer& dstAlpha = GetAlphaChannel();
    dstAlpha.SetFull(false);
    // The transparency is clamped to 0..255 and caps each source pixel's alpha, in the same way
    // layer opacity does in LayersMerge.
    const int cap = ClampByte(transparency);
    for (int row = y; row < y1; ++row) {
        const int sy = row - y + skipY;
        TRGB* d = RgbLine(row);
        std::uint8_t* da = dstAlpha.ScanLine(row);
        const TRGB* s = src.RgbLine(sy);
        const std::uint8_t* sa = srcAlpha.ScanLine(sy);
        for (int col = x; col < x1; ++col) {
            const int sx = col - x + skipX;
            const double as = std::min<int>(sa[sx], cap) / 255.0;
            const double a = CompositeOver(d[col], s[sx], as, da[col] / 255.0);
            da[col] = static_cast<std::uint8_t>(Round(a * 255.0));
        }
    }
}

}  // namespace imageops
