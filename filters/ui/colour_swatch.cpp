/*
 * Shows one colour, resolved through ColorToRGB on each paint, inside a sunken panel. It emits
 * Clicked when the left button is released over it.
 */
#include "filters/ui/colour_swatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "imageops/colour_math.h"

namespace filters {

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(24, 20);
}

void ColourSwatch::SetColour(imageops::TColor colour) {
    m_colour = colour;
    update();
}

QColor ColourSwatch::Shown() const {
    const imageops::TRGB rgb = imageops::ColorToRGB(m_colour);
    return QColor(rgb.r, rgb.g, rgb.b);
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
    {
        // The painter is closed before QFrame paints, so the frame is drawn over the fill.
        QPainter painter(this);
        painter.fillRect(contentsRect(), Shown());
    }
    QFrame::paintEvent(event);
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Checking the release position lets a press that is dragged off the swatch cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

}  // namespace filters
