/*
 * Manages a view's layer stack and the current-layer index the processor works on, and flattens
 * layers into 24-bit bitmaps. Adding, removing and moving layers keep m_current on the same layer
 * or the nearest one. LayersMerge composites two layers with alpha into one, and LayersMergeAll
 * blends every visible layer over the background into a single layer. Both merges first bring each
 * layer to 24-bit colour at its display size through DisplayBitmap.
 */
#include "imageops/image_view.h"

#include <algorithm>
#include <string>

#include "imageops/geometry.h"
#include "imageops/merge_with_alpha.h"
#include "imageops/pixel_convert.h"

namespace imageops {

// The list starts with one layer, so Bitmap() with m_current 0 is valid from construction.
TImageView::TImageView() : m_proc(*this) { m_layers.push_back(std::make_unique<TLayer>()); }

TLayer& TImageView::GetLayer(int index) {
    if (index < 0 || index >= LayersCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *m_layers[static_cast<std::size_t>(index)];
}

void TImageView::SetLayersCurrent(int index) {
    // Out-of-range indexes are ignored without error, unlike GetLayer, which throws.
    if (index >= 0 && index < LayersCount()) m_current = index;
}

int TImageView::LayersAdd() {
    const TImageBuffer& current = Bitmap();
    auto layer = std::make_unique<TLayer>();
    // The new layer takes the current layer's size and format, not layer 0's, and becomes current.
    layer->bitmap.Allocate(current.Width(), current.Height(), current.PixelFormat());
    layer->bitmap.Fill(Background);
    m_layers.push_back(std::move(layer));
    m_current = LayersCount() - 1;
    return m_current;
}

void TImageView::LayersRemove(int index) {
    // The last remaining layer is never removed, so the list stays non-empty.
    if (LayersCount() <= 1 || index < 0 || index >= LayersCount()) return;
    m_layers.erase(m_layers.begin() + index);
    // Removing the current layer selects the one that slid into its index, or the new last layer;
    // e.g. three layers, current 2, removing 2 gives current 1.
    if (index == m_current)
        m_current = std::min(index, LayersCount() - 1);
    else if (index < m_current)
        --m_current;
}

void TImageView::LayersMove(int index, int newIndex) {
    if (index < 0 || index >= LayersCount() || newIndex < 0 || newIndex >= LayersCount()) return;
    // The current layer is tracked by pointer: e.g. A,B,C with B current, moving 0 to 2 gives
    // B,C,A and current 0.
    TLayer* current = m_layers[static_cast<std::size_t>(m_current)].get();
    auto moved = std::move(m_layers[static_cast<std::size_t>(index)]);
    m_layers.erase(m_layers.begin() + index);
    m_layers.insert(m_layers.begin() + newIndex, std::move(moved));
    for (int i = 0; i < LayersCount(); ++i)
        if (m_layers[static_cast<std::size_t>(i)].get() == current) m_current = i;
}

const TImageBuffer& TImageView::DisplayBitmap(const TLayer& layer, TImageBuffer& scratch) const {
    const TImageBuffer& bitmap = layer.bitmap;
    // The bitmap is returned as it is only when it is already pf24RGB at display size. Otherwise
    // the result lives in scratch, which the caller must keep alive while using it.
    if (bitmap.PixelFormat() == TPixelFormat::pf24RGB && layer.GetWidth() == bitmap.Width() &&
        layer.GetHeight() == bitmap.Height())
        return bitmap;
    scratch = ToRgb24(bitmap);
    if (layer.GetWidth() != scratch.Width() || layer.GetHeight() != scratch.Height())
        Resample(scratch, layer.GetWidth(), layer.GetHeight(), ZoomFilter);
    return scratch;
}

void TImageView::LayersMerge(int first, int second, bool removeUpper) {
    const int lower = std::min(first, second);
    const int upper = std::max(first, second);
    // GetLayer throws on a bad index before the equal-index check, so merging a layer with itself
    // returns quietly only for a valid index.
    const TLayer& lowerLayer = GetLayer(lower);
    const TLayer& upperLayer = GetLayer(upper);
    if (lower == upper) return;

    TImageBuffer lScratch, uScratch;
    const TImageBuffer& l = DisplayBitmap(lowerLayer, lScratch);
    const TImageBuffer& u = DisplayBitmap(upperLayer, uScratch);
    const TImageBuffer* la = l.AlphaChannel();
    const TImageBuffer* ua = u.AlphaChannel();
    const int lo = lowerLayer.opacity;
    const int uo = upperLayer.opacity;

    // Merging with layer 0 keeps layer 0's origin; other pairs are cut to their union.
    const bool useOffsets = lower > 0;
    long long xl = lowerLayer.x, yl = lowerLayer.y, xu = upperLayer.x, yu = upperLayer.y;
    // Negative origins shift both layers by the same amount; e.g. lower at x -10 and upper at 5
    // become 0 and 15.
    if (xl < 0) {
        xu -= xl;
        xl = 0;
    }
    if (xu < 0) {
        xl -= xu;
        xu = 0;
    }
    if (yl < 0) {
        yu -= yl;
        yl = 0;
    }
    if (yu < 0) {
        yl -= yu;
        yu = 0;
    }
    const long long ox = useOffsets ? std::min(xl, xu) : 0;
    const long long oy = useOffsets ? std::min(yl, yu) : 0;
    const long long width = std::max(xl + l.Width(), xu + u.Width()) - ox;
    const long long height = std::max(yl + l.Height(), yu + u.Height()) - oy;
    CheckImageSize(width, height);

    // The result always gets an alpha plane. Pixels that neither layer covers get the Background
    // colour with alpha 0.
    TImageBuffer result(static_cast<int>(width), static_cast<int>(height), TPixelFormat::pf24RGB);
    TImageBuffer& alpha = result.GetAlphaChannel();
    alpha.SetFull(false);
    const TRGB background = ColorToRGB(Background);
    bool opaque = true;
    for (int row = 0; row < result.Height(); ++row) {
        TRGB* out = result.RgbLine(row);
        std::uint8_t* outAlpha = alpha.ScanLine(row);
        const long long ly = row + oy - yl;
        const long long uy = row + oy - yu;
        const bool lRow = ly >= 0 && ly < l.Height();
        const bool uRow = uy >= 0 && uy < u.Height();
        for (int col = 0; col < result.Width(); ++col) {
            const long long lx = col + ox - xl;
            const long long ux = col + ox - xu;
            const bool inL = lRow && lx >= 0 && lx < l.Width();
            const bool inU = uRow && ux >= 0 && ux < u.Width();
            // A pixel's alpha is the lower of its own alpha (255 with no alpha plane) and its
            // layer's opacity, or 0 outside the layer.
            const int lAlpha = inL ? std::min(la ? la->ScanLine(static_cast<int>(ly))[lx] : 255, lo) : 0;
            const int uAlpha = inU ? std::min(ua ? ua->ScanLine(static_cast<int>(uy))[ux] : 255, uo) : 0;
            if (inL && inU) {
                out[col] = l.RgbLine(static_cast<int>(ly))[lx];
                const double a =
                    CompositeOver(out[col], u.RgbLine(static_cast<int>(uy))[ux], uAlpha / 255.0, lAlpha / 255.0);
                outAlpha[col] = static_cast<std::uint8_t>(ClampByte(Round(a * 255.0)));
            } else if (inL) {
                out[col] = l.RgbLine(static_cast<int>(ly))[lx];
                outAlpha[col] = static_cast<std::uint8_t>(lAlpha);
            } else if (inU) {
                out[col] = u.RgbLine(static_cast<int>(uy))[ux];
                outAlpha[col] = static_cast<std::uint8_t>(uAlpha);
            } else {
                out[col] = background;
                outAlpha[col] = 0;
            }
            opaque = opaque && outAlpha[col] == 255;
        }
    }
    // The alpha plane is dropped only when every pixel ended fully opaque.
    if (opaque) result.RemoveAlphaChannel();

    auto merged = std::make_unique<TLayer>();
    merged->bitmap = std::move(result);
    if (lower != 0) {
        merged->x = std::min(lowerLayer.x, upperLayer.x);
        merged->y = std::min(lowerLayer.y, upperLayer.y);
    }
    // Erasing upper first leaves lower's index unchanged, since lower < upper.
    if (removeUpper) m_layers.erase(m_layers.begin() + upper);
    m_layers[static_cast<std::size_t>(lower)] = std::move(merged);
    m_current = lower;
}

void TImageView::LayersMergeAll() {
    const TLayer& base = *m_layers.front();
    // The canvas covers every layer, and mx/my move negative origins to 0; e.g. x 0 width 100 and
    // x -20 width 50 give right 100, mx 20, width 120.
    long long right = static_cast<long long>(base.x) + base.GetWidth();
    long long bottom = static_cast<long long>(base.y) + base.GetHeight();
    long long mx = 0, my = 0;
    for (const auto& layer : m_layers) {
        right = std::max(right, static_cast<long long>(layer->x) + layer->GetWidth());
        bottom = std::max(bottom, static_cast<long long>(layer->y) + layer->GetHeight());
        mx = std::max(mx, -static_cast<long long>(layer->x));
        my = std::max(my, -static_cast<long long>(layer->y));
    }
    CheckImageSize(right + mx, bottom + my);
    TImageBuffer result(static_cast<int>(right + mx), static_cast<int>(bottom + my), TPixelFormat::pf24RGB);
    result.Fill(Background);

    for (const auto& layer : m_layers) {
        // Hidden and empty layers still counted toward the canvas size above.
        if (!layer->visible || layer->bitmap.Empty()) continue;
        TImageBuffer scratch;
        const TImageBuffer& bitmap = DisplayBitmap(*layer, scratch);
        // With EnableAlphaChannel off, only layer opacity weights the blend.
        const TImageBuffer* alpha = EnableAlphaChannel ? bitmap.AlphaChannel() : nullptr;
        const bool copy = layer->opacity >= 255 && alpha == nullptr;
        const long long left = layer->x + mx;
        const long long top = layer->y + my;
        const int x0 = static_cast<int>(std::max(0LL, left));
        const int x1 = static_cast<int>(std::min<long long>(result.Width(), left + bitmap.Width()));
        const int y0 = static_cast<int>(std::max(0LL, top));
        const int y1 = static_cast<int>(std::min<long long>(result.Height(), top + bitmap.Height()));
        for (int row = y0; row < y1; ++row) {
            const int sy = static_cast<int>(row - top);
            const TRGB* s = bitmap.RgbLine(sy);
            const std::uint8_t* sa = alpha ? alpha->ScanLine(sy) : nullptr;
            TRGB* d = result.RgbLine(row);
            for (int col = x0; col < x1; ++col) {
                const int sx = static_cast<int>(col - left);
                if (copy) {
                    d[col] = s[sx];
                    continue;
                }
                // Arithmetic shift: rounds toward minus infinity, so full weight stops one short
                // of a brighter source.
                const int w = std::min(layer->opacity, sa ? static_cast<int>(sa[sx]) : 255);
                // For example, w 128 blending 200 over 100 gives 100 + (12800 >> 8) = 150, and w
                // 255 gives 100 + (25500 >> 8) = 199.
                d[col].r = static_cast<std::uint8_t>(d[col].r + ((w * (s[sx].r - d[col].r)) >> 8));
                d[col].g = static_cast<std::uint8_t>(d[col].g + ((w * (s[sx].g - d[col].g)) >> 8));
                d[col].b = static_cast<std::uint8_t>(d[col].b + ((w * (s[sx].b - d[col].b)) >> 8));
            }
        }
    }

    // Only the base layer survives, reset to defaults before it takes the flattened bitmap.
    m_layers.resize(1);
    *m_layers.front() = TLayer{};
    m_layers.front()->bitmap = std::move(result);
    m_current = 0;
}

void TImageView::Blank() {
    // Only the current layer is reset, to one Background-coloured pixel.
    TImageBuffer& bitmap = Bitmap();
    bitmap.Allocate(1, 1, TPixelFormat::pf24RGB);
    bitmap.Fill(Background);
}

}  // namespace imageops
