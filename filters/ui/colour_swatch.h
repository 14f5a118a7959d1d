#pragma once

#include <QFrame>

#include "imageops/pixel_types.h"

namespace filters {

// A panel filled with one colour that reports clicks: the colour fields of the watermark and
// bump-map settings. The colour is a TColor, so it may name a system colour.
class ColourSwatch final : public QFrame {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    imageops::TColor Colour() const { return m_colour; }
    void SetColour(imageops::TColor colour);
    // The colour as Qt shows it, system colours resolved.
    QColor Shown() const;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    imageops::TColor m_colour = 0;
};

}  // namespace filters
