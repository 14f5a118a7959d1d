#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "imageops/image_buffer.h"

namespace filters {

// Side of the frequency-domain picture: the image is sampled onto this square grid.
inline constexpr int kMagnitudeSize = 128;

// The picture's FftMagnitudes on a kMagnitudeSize square grid, for the screen.
QImage MagnitudeImage(const imageops::TImageBuffer& image, bool grayScale);

// The FFT page's " Frequency domain image ": the frequency picture with a rectangle the user drags out
// in grid pixels. An empty selection is (-1, -1, -1, -1).
class MagnitudeView final : public QWidget {
    Q_OBJECT
public:
    explicit MagnitudeView(QWidget* parent = nullptr);
    void SetMagnitudes(QImage magnitudes);
    // left, top, right, bottom inclusive; any -1 means none.
    void SetSelection(int left, int top, int right, int bottom);
    QRect Selection() const { return m_selection; }

signals:
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint ToGrid(QPoint widgetPoint) const;

    QImage m_magnitudes;
    QRect m_selection;  // null: none
    QPoint m_anchor;
};

}  // namespace filters
