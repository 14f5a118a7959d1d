#include "filters/watermark_render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/text_convert.h"
#include "imageops/colour_math.h"
#include "imageops/geometry.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"

namespace filters {
namespace {

using imageops::TImageBuffer;
using imageops::TImageView;
using imageops::TLayer;
using imageops::TPixelFormat;
using imageops::TRGB;

// Percent to a layer opacity: truncating, so 50 % is 127.
int Opacity(int percent) { return std::clamp(percent, 0, 100) * 255 / 100; }

// Points to an em height at 96 pixels per inch. A negative size counts by its magnitude; 0
// asks for the default size, 12 points, as a zero font height does on the platform the
// settings come from.
int PixelSize(int points) {
    constexpr double kDefaultPoints = 12;
    constexpr double kLargest = 1 << 16;  // far beyond any picture's height
    double magnitude = std::abs(static_cast<double>(points));
    if (magnitude == 0) magnitude = kDefaultPoints;
    return imageops::Round(std::min(kLargest, magnitude * 96 / 72));
}

TextAlign AlignmentOf(int fontAlign) {
    // No button down (a fresh dialog, or a file that stored 0) draws left-aligned, as the
    // text field itself shows it.
    switch (fontAlign) {
        case 2:
            return TextAlign::Centre;
        case 3:
            return TextAlign::Right;
        default:
            return TextAlign::Left;
    }
}

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Smallest box holding every mask pixel whose blue byte is set; (0, 0, 1, 1) for none.
Box InkBox(const TImageBuffer& mask) {
    Box box{mask.Width(), mask.Height(), 0, 0};
    for (int y = 0; y < mask.Height(); ++y) {
        const TRGB* row = mask.RgbLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < mask.Width(); ++x)
            if (row[x].b != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    if (box.right == 0) return Box{0, 0, 1, 1};
    return box;
}

// Step: the text block, a layer of the ink box with the text's coverage as its alpha.
void AddTextBlock(TImageView& view, WatermarkSettings& settings, int width, int height, const TextRaster& raster) {
    TextRequest request;
    request.pixelSize = PixelSize(base::StrToInt(settings.fontSize));
    request.family = settings.FontFace();
    if (request.family.empty()) request.family = kFallbackFace;
    request.bold = settings.bold;
    request.italic = settings.italic;
    request.underline = settings.underline;
    request.align = AlignmentOf(settings.fontAlign);
    if (settings.text.empty()) settings.text = " ";
    request.text = settings.text;
    request.width = width;
    request.height = height;
    const TextPlanes planes = raster.Draw(request, imageops::ColorToRGB(settings.fontColor));

    if (planes.mask.Empty() || planes.colour.Width() != planes.mask.Width() ||
        planes.colour.Height() != planes.mask.Height())
        throw std::logic_error("The text rasteriser returned planes that do not match");
    const Box box = InkBox(planes.mask);
    view.LayersAdd();
    TLayer& layer = view.GetCurrentLayer();
    const int w = box.right - box.left, h = box.bottom - box.top;
    layer.bitmap.Allocate(w, h, TPixelFormat::pf24RGB);
    TImageBuffer alpha(w, h, TPixelFormat::pf8g);
    for (int y = 0; y < h; ++y) {
        const TRGB* colour = planes.colour.RgbLine(box.top + y) + box.left;
        const TRGB* mask = planes.mask.RgbLine(box.top + y) + box.left;
        std::memcpy(layer.bitmap.RgbLine(y), colour, static_cast<std::size_t>(w) * sizeof(TRGB));
        std::uint8_t* a = alpha.ScanLine(y);
        for (int x = 0; x < w; ++x) a[x] = static_cast<std::uint8_t>(imageops::RGBToGray(mask[x]));
    }
    layer.bitmap.SetAlphaChannel(std::move(alpha));
    layer.opacity = Opacity(settings.textOpacity);
}

// Step: the watermark picture scaled to its size percentage. A picture too small for the
// percentage becomes one pixel wide rather than keeping its full size.
void AddPicture(TImageView& view, const WatermarkSettings& settings) {
    view.LayersAdd();
    TLayer& layer = view.GetCurrentLayer();
    layer.bitmap = settings.Picture();
    const long long width = static_cast<long long>(layer.bitmap.Width()) * std::max(0, settings.imageSize) / 100;
    imageops::CheckImageSize(width, 1);
    imageops::Resample(layer.bitmap, std::max(1, static_cast<int>(width)), -1, imageops::TResampleFilter::rfFastLinear);
    layer.opacity = Opacity(settings.imageOpacity);
}

// Step: the picture moved beside the text block (both at (0, 0)), then the two merged.
void JoinTextAndPicture(TImageView& view, int side) {
    const TLayer& text = view.GetLayer(1);
    TLayer& picture = view.GetLayer(2);
    const int wT = text.GetWidth(), hT = text.GetHeight();
    const int wP = picture.GetWidth(), hP = picture.GetHeight();
    switch (side) {
        case 0:
            picture.x = wT;
            picture.y = -(hP - hT) / 2;
            break;  // text left
        case 1:
            picture.x = -(wP - wT) / 2;
            picture.y = hT;
            break;  // text on top
        case 2:
            picture.x = -wP;
            picture.y = -(hP - hT) / 2;
            break;  // text right
        case 3:
            picture.x = -(wP - wT) / 2;
            picture.y = -hP;
            break;  // text below
        default:
            break;  // no side selected: both stay at (0, 0)
    }
    view.LayersMerge(1, 2, true);
    TLayer& mark = view.GetLayer(1);
    mark.x = 0;
    mark.y = 0;
}

// A rectangle over the whole frame: a border of pen width `pen` whose line is centred on the
// edge, so ceil(pen / 2) pixels of it lie inside, around a solid background.
void DrawFrame(TImageBuffer& frame, int pen, TRGB border, TRGB background) {
    const int inside = (std::max(1, pen) + 1) / 2;
    const int w = frame.Width(), h = frame.Height();
    for (int y = 0; y < h; ++y) {
        TRGB* row = frame.RgbLine(y);
        const bool edgeRow = y < inside || y >= h - inside;
        for (int x = 0; x < w; ++x) row[x] = edgeRow || x < inside || x >= w - inside ? border : background;
    }
}

// Step: the frame layer under the mark, 5 pixels plus the border wider on every side.
// A negative border size counts as 0.
void AddFrame(TImageView& view, const WatermarkSettings& settings) {
    const int border = std::max(0, base::StrToInt(settings.borderSize));
    const long long width = view.GetLayer(1).GetWidth() + 2LL * border + 10;
    const long long height = view.GetLayer(1).GetHeight() + 2LL * border + 10;
    imageops::CheckImageSize(width, height);
    view.LayersAdd();
    TLayer& frame = view.GetCurrentLayer();
    frame.bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), TPixelFormat::pf24RGB);
    DrawFrame(frame.bitmap, border, imageops::ColorToRGB(settings.borderColor),
              imageops::ColorToRGB(settings.frameBackground));
    frame.opacity = Opacity(settings.frameOpacity);
    TLayer& mark = view.GetLayer(1);
    mark.x = border + 5;
    mark.y = border + 5;
    view.LayersMove(1, 2);
    view.LayersMerge(2, 1, true);
    TLayer& framed = view.GetLayer(1);
    framed.x = 0;
    framed.y = 0;
}

// The base layer: the source's colours as pf24RGB, without its alpha plane.
TImageBuffer BaseOf(const TImageBuffer& source) {
    if (source.PixelFormat() != TPixelFormat::pf24RGB) {
        TImageBuffer base = imageops::ToRgb24(source);
        base.RemoveAlphaChannel();
        return base;
    }
    TImageBuffer base(source.Width(), source.Height(), TPixelFormat::pf24RGB);
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(base.ScanLine(y), source.ScanLine(y), static_cast<std::size_t>(source.RowLength()));
    return base;
}

// A layer position: far enough out that any flattening fails its size check, never overflowing.
int ClampPosition(long long v) {
    constexpr long long kFar = INT_MAX / 2;
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

}  // namespace

std::optional<TLayer> BuildMark(WatermarkSettings& settings, int width, int height, const TextRaster& raster) {
    if (!settings.textEnabled && !settings.imageEnabled) return std::nullopt;
    // The mark is composed on its own, above a 1 × 1 stand-in for the picture: no step of it
    // touches layer 0, and every added layer then starts small.
    TImageView view;
    view.Blank();
    if (settings.textEnabled) AddTextBlock(view, settings, width, height, raster);
    if (settings.imageEnabled) AddPicture(view, settings);
    if (view.LayersCount() == 3) JoinTextAndPicture(view, settings.imagePosition);
    if (settings.frameEnabled) AddFrame(view, settings);
    return std::move(view.GetLayer(1));
}

MarkOrigin PlaceMark(int position, int width, int height, int markWidth, int markHeight, int xStep, int yStep) {
    const long long left = xStep, top = yStep;
    const long long centreX = (static_cast<long long>(width) - markWidth) / 2 + xStep;
    const long long right = static_cast<long long>(width) - markWidth - xStep;
    const long long middleY = (static_cast<long long>(height) - markHeight) / 2 + yStep;
    const long long bottom = static_cast<long long>(height) - markHeight - yStep;
    switch (position) {
        case 1:
            return {centreX, top};
        case 2:
            return {right, top};
        case 3:
            return {left, middleY};
        case 4:
            return {centreX, middleY};
        // Middle-right moves up for a positive step, where middle-left moves down.
        case 5:
            return {right, (static_cast<long long>(height) - markHeight) / 2 - yStep};
        case 6:
            return {left, bottom};
        case 7:
            return {centreX, bottom};
        case 8:
            return {right, bottom};
        default:
            return {left, top};
    }
}

int TileStart(long long origin, int size) {
    if (origin < -size) return 0;
    return static_cast<int>((origin + size) % size - size);
}

void TileMark(TImageBuffer& base, const TLayer& mark, int startX, int startY, int opacity) {
    const TImageBuffer& tile = mark.bitmap;
    const TImageBuffer* alpha = tile.AlphaChannel();
    const int w = tile.Width(), h = tile.Height();
    if (w <= 0 || h <= 0 || base.Empty()) return;
    // As the flattening does: an opaque tile without alpha is copied; otherwise each pixel
    // moves by (weight × difference) >> 8, rounding toward minus infinity.
    const bool copy = opacity >= 255 && alpha == nullptr;
    const int firstColumn = static_cast<int>((0LL - startX) % w);
    imageops::ForEachRowBand(base.Height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const int ty = static_cast<int>((static_cast<long long>(y) - startY) % h);
            const TRGB* s = tile.RgbLine(ty);
            const std::uint8_t* sa = alpha ? alpha->ScanLine(ty) : nullptr;
            TRGB* d = base.RgbLine(y);
            if (copy) {
                for (int x = 0, tx = firstColumn; x < base.Width(); tx = 0) {
                    const int run = std::min(w - tx, base.Width() - x);
                    std::memcpy(d + x, s + tx, static_cast<std::size_t>(run) * sizeof(TRGB));
                    x += run;
                }
                continue;
            }
            for (int x = 0, tx = firstColumn; x < base.Width(); ++x) {
                const int weight = std::min(opacity, sa ? static_cast<int>(sa[tx]) : 255);
                d[x].r = static_cast<std::uint8_t>(d[x].r + ((weight * (s[tx].r - d[x].r)) >> 8));
                d[x].g = static_cast<std::uint8_t>(d[x].g + ((weight * (s[tx].g - d[x].g)) >> 8));
                d[x].b = static_cast<std::uint8_t>(d[x].b + ((weight * (s[tx].b - d[x].b)) >> 8));
                if (++tx == w) tx = 0;
            }
        }
    });
}

void RenderWatermark(WatermarkSettings& settings, const TImageBuffer& source, TImageBuffer& destination,
                     const TextRaster& raster) {
    const int xStep = base::StrToInt(settings.xStep);
    const int yStep = base::StrToInt(settings.yStep);
    if (source.Empty()) {
        if (&destination != &source) destination = source;
        return;
    }
    const int width = source.Width(), height = source.Height();
    std::optional<TLayer> mark = BuildMark(settings, width, height, raster);
    if (!mark) {
        if (&destination != &source) destination = source;
        return;
    }
    const MarkOrigin origin =
        PlaceMark(settings.position, width, height, mark->GetWidth(), mark->GetHeight(), xStep, yStep);

    if (settings.single) {
        TImageView work;
        work.Bitmap() = BaseOf(source);
        work.LayersAdd();
        TLayer& placed = work.GetCurrentLayer();
        placed = std::move(*mark);
        placed.x = ClampPosition(origin.x);
        placed.y = ClampPosition(origin.y);
        work.LayersMergeAll();
        destination = std::move(work.Bitmap());
        return;
    }
    // Tiled: every tile lies on the grid, so each picture pixel is covered by exactly one tile
    // and the tiles go straight into the picture instead of a layer each.
    const int markWidth = std::max(1, mark->GetWidth());
    const int markHeight = std::max(1, mark->GetHeight());
    TImageBuffer base = BaseOf(source);
    TileMark(base, *mark, TileStart(origin.x, markWidth), TileStart(origin.y, markHeight),
             Opacity(settings.imageOpacity));
    destination = std::move(base);
}

}  // namespace filters
