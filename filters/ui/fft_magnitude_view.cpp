/*
 * Draws the frequency-domain picture as a square of kMagnitudeSize grid cells and lets the user
 * drag out a rectangle on it in grid units. MagnitudeImage turns the FftMagnitudes buffer into a
 * QImage. MagnitudeView scales that image into the largest square that fits, maps mouse points
 * back to grid cells with ToGrid, and emits SelectionChanged on each left press and each
 * left-button drag. The selection is kept as a QRect in grid cells; a null rect means there is
 * none.
 */
#include "filters/ui/fft_magnitude_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "imageops/fft_magnitude.h"

namespace filters {

QImage MagnitudeImage(const imageops::TImageBuffer& image, bool grayScale) {
    const imageops::TImageBuffer magnitudes = imageops::FftMagnitudes(image, grayScale, kMagnitudeSize);
    QImage out(kMagnitudeSize, kMagnitudeSize, QImage::Format_RGB32);
    for (int y = 0; y < kMagnitudeSize; ++y) {
        const imageops::TRGB* row = magnitudes.RgbLine(y);
        // Each scan line is written as 32-bit QRgb values, which is the layout of Format_RGB32.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kMagnitudeSize; ++x) line[x] = qRgb(row[x].r, row[x].g, row[x].b);
    }
    return out;
}

MagnitudeView::MagnitudeView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kMagnitudeSize, kMagnitudeSize);
    setCursor(Qt::CrossCursor);
}

void MagnitudeView::SetMagnitudes(QImage magnitudes) {
    m_magnitudes = std::move(magnitudes);
    update();
}

void MagnitudeView::SetSelection(int left, int top, int right, int bottom) {
    // Any negative coordinate clears the selection, matching the -1 marker; otherwise corners
    // given in either order give the same normalized rect.
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        m_selection = QRect();
    else
        m_selection = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
    update();
}

QPoint MagnitudeView::ToGrid(QPoint p) const {
    // The picture fills the top-left square of side min(width, height), and max(1, ...) avoids a
    // division by zero on a collapsed widget. At 256x300 the side is 256, so point (100, 40) maps
    // to cell (50, 20); points past the square clamp to 127.
    const int side = std::max(1, std::min(width(), height()));
    return {std::clamp(p.x() * kMagnitudeSize / side, 0, kMagnitudeSize - 1),
            std::clamp(p.y() * kMagnitudeSize / side, 0, kMagnitudeSize - 1)};
}

void MagnitudeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int side = std::min(width(), height());
    painter.drawImage(QRect(0, 0, side, side), m_magnitudes);
    // A press makes a one-cell rect, which is not null, so the cell under the mouse is outlined at
    // once.
    if (m_selection.isNull()) return;
    const double k = static_cast<double>(side) / kMagnitudeSize;
    painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // Cells are scaled by k = side / 128, and one pixel is taken off the width and height for the
    // one-pixel pen.
    painter.drawRect(QRectF(m_selection.left() * k, m_selection.top() * k, (m_selection.width()) * k - 1,
                            (m_selection.height()) * k - 1));
}

void MagnitudeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_anchor = ToGrid(event->position().toPoint());
    m_selection = QRect(m_anchor, m_anchor);
    update();
    emit SelectionChanged();
}

void MagnitudeView::mouseMoveEvent(QMouseEvent* event) {
    // Moves without the left button held are ignored; the anchor set on the press stays fixed
    // while the other corner follows the mouse.
    if (!(event->buttons() & Qt::LeftButton)) return;
    m_selection = QRect(m_anchor, ToGrid(event->position().toPoint())).normalized();
    update();
    emit SelectionChanged();
}

}  // namespace filters
