#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

#include "imageops/image_view.h"

namespace preview {

// Shows one layered image on screen on a black background: fitted into the widget or at a
// zoom, scrollable. The image is converted for display once per change (ImageChanged), and
// a shrunken copy once per zoom, never on each paint.
class ImageViewWidget final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageViewWidget(QWidget* parent = nullptr);

    imageops::TImageView& View() { return m_view; }
    // Layer 0: the image as loaded or processed.
    const imageops::TImageBuffer& Image() { return m_view.GetLayer(0).bitmap; }

    // Replaces every layer by one layer holding a copy of image, then shows it.
    void SetImage(const imageops::TImageBuffer& image);
    // The same without showing it yet, for a caller that goes on changing View().
    void ReplaceImage(const imageops::TImageBuffer& image);
    // To call after View() was changed directly: rebuilds the display copy and repaints.
    void ImageChanged();

    bool AutoFit() const { return m_autoFit; }
    // On: the whole image is fitted into the widget now and after every resize and change.
    void SetAutoFit(bool on);
    // The zoom shown, in percent, also while fitted.
    double Zoom() const { return m_zoom; }
    // Turns fitting off; a zoom of 0 or less is ignored.
    void SetZoom(double percent);
    // Mouse-wheel zoom around the pointer and scrolling by dragging with the left button.
    void SetMouseInteraction(bool on) { m_mouseInteraction = on; }
    // A line or two shown in place of the picture while the view holds none (a file that could
    // not be read says why); empty shows plain black.
    void SetNotice(const QString& text);
    const QString& Notice() const { return m_notice; }

signals:
    void ZoomChanged(double percent);
    void MousePressed(Qt::MouseButton button);
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyZoom(double percent);
    void UpdateScrollBars();
    // Where the whole image lands, in viewport coordinates.
    QRectF ImageRect() const;
    // Keeps the image point under viewportPoint there while the zoom changes.
    void ZoomAround(double percent, QPointF viewportPoint);

    imageops::TImageView m_view;
    QImage m_display;  // all visible layers composed
    QImage m_shrunk;   // m_display at the current zoom when below 100 %
    QString m_notice;
    bool m_autoFit = true;
    double m_zoom = 100.0;
    bool m_mouseInteraction = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_scrollStart;
};

}  // namespace preview
