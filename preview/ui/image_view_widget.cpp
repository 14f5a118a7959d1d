/*
 * Shows an imageops view in a scroll area with zoom, fitting and drag panning. Setting an image
 * cuts the view down to one layer, ComposeLayers flattens the visible layers into m_display, and
 * ApplyZoom clamps the zoom, sets the scroll ranges and repaints. paintEvent places the picture
 * with ImageRect, drawing a cached smooth reduction below 100% and only the visible part at 100%
 * or more. With m_autoFit set, image changes and resizes refit the zoom; SetZoom, which the wheel
 * also uses, turns it off. Mouse presses and double-clicks are always signalled.
 */
#include "preview/ui/image_view_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "preview/ui/qimage_convert.h"

namespace preview {
namespace {

// Largest side of the zoomed image in screen pixels: keeps scroll ranges far inside int.
constexpr double kMaxZoomedSide = 1 << 20;
constexpr double kWheelStep = 1.2;  // zoom factor per wheel notch

// True when the layer is just its own bitmap, unscaled at the origin and fully opaque, so the
// bitmap can be shown directly.
bool DrawnAsIs(const imageops::TLayer& layer) {
    return layer.visible && layer.opacity >= 255 && layer.x == 0 && layer.y == 0 &&
           layer.GetWidth() == layer.bitmap.Width() && layer.GetHeight() == layer.bitmap.Height();
}

// All visible layers over each other, placed and sized as a merge of all layers would place
// them; what no layer covers stays transparent and shows the black background.
QImage ComposeLayers(imageops::TImageView& view) {
    imageops::TLayer& base = view.GetLayer(0);
    if (view.LayersCount() == 1 && DrawnAsIs(base)) return ToQImage(base.bitmap, view.EnableAlphaChannel);

    long long right = 0, bottom = 0, shiftX = 0, shiftY = 0;
    for (int i = 0; i < view.LayersCount(); ++i) {
        const imageops::TLayer& layer = view.GetLayer(i);
        // Negative offsets are moved right or down by the shift: layers at x = -10 and x = 50,
        // each 100 wide, give right 150, shiftX 10 and a canvas 160 wide.
        right = std::max(right, static_cast<long long>(layer.x) + layer.GetWidth());
        bottom = std::max(bottom, static_cast<long long>(layer.y) + layer.GetHeight());
        shiftX = std::max(shiftX, -static_cast<long long>(layer.x));
        shiftY = std::max(shiftY, -static_cast<long long>(layer.y));
    }
    const long long width = right + shiftX;
    const long long height = bottom + shiftY;
    // A canvas that is empty or over the pixel limit yields a null image, which paintEvent shows
    // as black or as the notice.
    if (width <= 0 || height <= 0 || width * height > imageops::PixelLimit()) return {};
    QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < view.LayersCount(); ++i) {
        const imageops::TLayer& layer = view.GetLayer(i);
        if (!layer.visible || layer.bitmap.Empty()) continue;
        painter.setOpacity(std::clamp(layer.opacity, 0, 255) / 255.0);
        painter.drawImage(QRect(static_cast<int>(layer.x + shiftX), static_cast<int>(layer.y + shiftY),
                                layer.GetWidth(), layer.GetHeight()),
                          ToQImage(layer.bitmap, view.EnableAlphaChannel));
    }
    return canvas;
}

}  // namespace

ImageViewWidget::ImageViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageViewWidget::SetImage(const imageops::TImageBuffer& image) {
    ReplaceImage(image);
    ImageChanged();
}

void ImageViewWidget::ReplaceImage(const imageops::TImageBuffer& image) {
    while (m_view.LayersCount() > 1) m_view.LayersRemove(m_view.LayersCount() - 1);
    imageops::TLayer& layer = m_view.GetLayer(0);
    layer = imageops::TLayer{};
    layer.bitmap = image;
    m_view.SetLayersCurrent(0);
}

void ImageViewWidget::ImageChanged() {
    m_display = ComposeLayers(m_view);
    // paintEvent reuses m_shrunk whenever its size matches, so it must be dropped when the picture
    // changes.
    m_shrunk = QImage();
    if (m_autoFit)
        SetAutoFit(true);
    else
        ApplyZoom(m_zoom);
}

void ImageViewWidget::SetNotice(const QString& text) {
    m_notice = text;
    viewport()->update();
}

void ImageViewWidget::SetAutoFit(bool on) {
    m_autoFit = on;
    if (!on || m_display.isNull()) {
        ApplyZoom(m_zoom);
        return;
    }
    const QSize area = viewport()->size();
    // For example, an 800x600 viewport and a 1600x800 picture give min(0.5, 0.75), which is a 50%
    // zoom.
    const double fit = std::min(static_cast<double>(area.width()) / m_display.width(),
                                static_cast<double>(area.height()) / m_display.height());
    // A zero-sized viewport gives a fit of 0, and the current zoom is kept.
    ApplyZoom(fit > 0 ? fit * 100.0 : m_zoom);
}

void ImageViewWidget::SetZoom(double percent) {
    // Rejects zero, negative values and NaN.
    if (!(percent > 0)) return;
    m_autoFit = false;
    ApplyZoom(percent);
}

void ImageViewWidget::ApplyZoom(double percent) {
    if (!m_display.isNull())
        percent = std::min(percent, kMaxZoomedSide * 100.0 / std::max(m_display.width(), m_display.height()));
    const bool changed = percent != m_zoom;
    m_zoom = percent;
    UpdateScrollBars();
    viewport()->update();
    // ZoomChanged is emitted only when the value actually differs.
    if (changed) emit ZoomChanged(m_zoom);
}

void ImageViewWidget::UpdateScrollBars() {
    const QSize area = viewport()->size();
    const double scale = m_zoom / 100.0;
    // A fitted scale times the side can land a hair above the viewport's width; rounding that
    // up would give a one-pixel scroll range whose bar takes room and cuts the picture's edge.
    constexpr double kSlack = 1e-6;
    const int zoomedWidth = m_display.isNull() ? 0 : static_cast<int>(std::ceil(m_display.width() * scale - kSlack));
    const int zoomedHeight = m_display.isNull() ? 0 : static_cast<int>(std::ceil(m_display.height() * scale - kSlack));
    // Range is the overhang of the zoomed picture: 1600 pixels at 50% in an 800-pixel viewport
    // gives 0, so no scrolling.
    horizontalScrollBar()->setRange(0, std::max(0, zoomedWidth - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, zoomedHeight - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

QRectF ImageViewWidget::ImageRect() const {
    const double scale = m_zoom / 100.0;
    const QSizeF zoomed(m_display.width() * scale, m_display.height() * scale);
    const QSize area = viewport()->size();
    // Smaller than the widget: centred; larger: placed by the scroll bars.
    const double x =
        zoomed.width() < area.width() ? (area.width() - zoomed.width()) / 2 : -horizontalScrollBar()->value();
    const double y =
        zoomed.height() < area.height() ? (area.height() - zoomed.height()) / 2 : -verticalScrollBar()->value();
    return {QPointF(x, y), zoomed};
}

// The viewport is marked opaque, so every pixel is painted here, starting with the black fill.
void ImageViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    if (m_display.isNull()) {
        if (m_notice.isEmpty()) return;
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(viewport()->rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
        return;
    }
    const QRectF target = ImageRect();
    if (m_zoom < 100.0) {
        // Area-averaged once per zoom: sharper than sampling the full image on every paint.
        const QSize size(std::max(1, qRound(target.width())), std::max(1, qRound(target.height())));
        // Rebuilt only when the rounded target size changes; otherwise the cached reduction is
        // drawn again.
        if (m_shrunk.size() != size) m_shrunk = m_display.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(target.topLeft().toPoint(), m_shrunk);
        return;
    }
    // Enlarged: only the visible part is sampled.
    const QRectF visible = target.intersected(QRectF(viewport()->rect()));
    if (visible.isEmpty()) return;
    const double scale = m_zoom / 100.0;
    // Maps the visible screen rectangle back into picture pixels by removing the picture's offset
    // and dividing by the scale.
    const QRectF source((visible.x() - target.x()) / scale, (visible.y() - target.y()) / scale, visible.width() / scale,
                        visible.height() / scale);
    // At exactly 100% the pixels are copied unfiltered, so the picture stays sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom != 100.0);
    painter.drawImage(visible, m_display, source);
}

void ImageViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_autoFit)
        SetAutoFit(true);
    else
        UpdateScrollBars();
}

// ImageRect reads the scroll values directly, so a repaint is all that scrolling needs.
void ImageViewWidget::scrollContentsBy(int, int) { viewport()->update(); }

void ImageViewWidget::ZoomAround(double percent, QPointF viewportPoint) {
    const QRectF before = ImageRect();
    const double oldScale = m_zoom / 100.0;
    const QPointF imagePoint = (viewportPoint - before.topLeft()) / oldScale;
    SetZoom(percent);
    // Read back after SetZoom, which may have clamped the requested value.
    const double newScale = m_zoom / 100.0;
    // Keeps the picture point under the cursor in place; scroll bars clamp to their range, so a
    // picture that fits ends up centred instead.
    horizontalScrollBar()->setValue(qRound(imagePoint.x() * newScale - viewportPoint.x()));
    verticalScrollBar()->setValue(qRound(imagePoint.y() * newScale - viewportPoint.y()));
}

void ImageViewWidget::wheelEvent(QWheelEvent* event) {
    if (!m_mouseInteraction || m_display.isNull()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    // One notch is 120 units, so two notches multiply the zoom by 1.2 squared, which is 1.44.
    if (notches != 0) ZoomAround(m_zoom * std::pow(kWheelStep, notches), event->position());
    event->accept();
}

void ImageViewWidget::mousePressEvent(QMouseEvent* event) {
    // Emitted for every button, even when mouse interaction is off.
    emit MousePressed(event->button());
    if (m_mouseInteraction && event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragStart = event->position().toPoint();
        m_scrollStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
}

void ImageViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint moved = event->position().toPoint() - m_dragStart;
    // The bars move opposite to the drag, so the picture follows the cursor.
    horizontalScrollBar()->setValue(m_scrollStart.x() - moved.x());
    verticalScrollBar()->setValue(m_scrollStart.y() - moved.y());
}

void ImageViewWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!m_dragging) return;
    m_dragging = false;
    viewport()->unsetCursor();
}

void ImageViewWidget::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }

}  // namespace preview
