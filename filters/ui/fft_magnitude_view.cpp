#include "filters/ui/fft_magnitude_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "imageops/spectrum.h"

namespace filters {

QImage Spectrum(const imageops::TImageBuffer& image, bool grayScale) {
    const imageops::TImageBuffer spectrum = imageops::MagnitudeSpectrum(image, grayScale, kSpectrumSize);
    QImage out(kSpectrumSize, kSpectrumSize, QImage::Format_RGB32);
    for (int y = 0; y < kSpectrumSize; ++y) {
        const imageops::TRGB* row = spectrum.RgbLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kSpectrumSize; ++x) line[x] = qRgb(row[x].r, row[x].g, row[x].b);
    }
    return out;
}

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kSpectrumSize, kSpectrumSize);
    setCursor(Qt::CrossCursor);
}

void SpectrumView::SetSpectrum(QImage spectrum) {
    m_spectrum = std::move(spectrum);
    update();
}

void SpectrumView::SetSelection(int left, int top, int right, int bottom) {
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        m_selection = QRect();
    else
        m_selection = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
    update();
}

QPoint SpectrumView::ToSpectrum(QPoint p) const {
    const int side = std::max(1, std::min(width(), height()));
    return {std::clamp(p.x() * kSpectrumSize / side, 0, kSpectrumSize - 1),
            std::clamp(p.y() * kSpectrumSize / side, 0, kSpectrumSize - 1)};
}

void SpectrumView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int side = std::min(width(), height());
    painter.drawImage(QRect(0, 0, side, side), m_spectrum);
    if (m_selection.isNull()) return;
    const double k = static_cast<double>(side) / kSpectrumSize;
    painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(m_selection.left() * k, m_selection.top() * k, (m_selection.width()) * k - 1,
                            (m_selection.height()) * k - 1));
}

void SpectrumView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_anchor = ToSpectrum(event->position().toPoint());
    m_selection = QRect(m_anchor, m_anchor);
    update();
    emit SelectionChanged();
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    m_selection = QRect(m_anchor, ToSpectrum(event->position().toPoint())).normalized();
    update();
    emit SelectionChanged();
}

}  // namespace filters
