/*
 * Paints the watermark window's tool-button pictures at run time instead of loading image files.
 * Each function draws with a dark grey pen on a fully transparent pixmap and wraps the result in a
 * QIcon. All of them start from the 16 by 16 canvas of IconCanvas except PositionIcon, which uses
 * its own 22 by 22 canvas and so comes out larger.
 */
#include "filters/ui/mark_form_icons.h"

#include <QPainter>

namespace filters {
namespace {

QPixmap IconCanvas() {
    QPixmap pixmap(kIconSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon LetterIcon(const QString& letter, bool bold, bool italic, bool underline) {
    QPixmap pixmap = IconCanvas();
    QPainter painter(&pixmap);
    QFont font("DejaVu Serif");
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QRect(QPoint(0, 0), kIconSize), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

QIcon AlignIcon(int align) {
    QPixmap pixmap = IconCanvas();
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(30, 30, 30), 1.5));
    const int lengths[4] = {14, 9, 14, 9};
    for (int i = 0; i < 4; ++i) {
        const int length = lengths[i];
        // The left end depends on the alignment. For the short lines of length 9: left gives 1,
        // centred gives (16 - 9) / 2 = 3 by integer division, and right gives 15 - 9 = 6, so the
        // line ends at x 15. The four lines are 3 pixels apart, from y 3 to y 12.
        const int left = align == 0 ? 1 : align == 1 ? (16 - length) / 2 : 15 - length;
        painter.drawLine(left, 3 + i * 3, left + length, 3 + i * 3);
    }
    return QIcon(pixmap);
}

QIcon FontIcon() {
    QPixmap pixmap = IconCanvas();
    QPainter painter(&pixmap);
    QFont font("DejaVu Serif");
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QRect(0, 0, 11, 16), Qt::AlignCenter, "A");
    painter.setPen(QColor(160, 40, 40));
    font.setPixelSize(9);
    painter.setFont(font);
    painter.drawText(QRect(8, 5, 8, 11), Qt::AlignCenter, "a");
    return QIcon(pixmap);
}

QIcon PositionIcon(int position) {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 17, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 72, 96));
    // The column is position % 3 and the row is position / 3, and each step moves the dot 5
    // pixels. For example, position 5 puts the dot at x 4 + 2 * 5 = 14, y 4 + 1 * 5 = 9.
    painter.drawRect(4 + (position % 3) * 5, 4 + (position / 3) * 5, 4, 4);
    return QIcon(pixmap);
}

}  // namespace filters
