/*
 * Builds the four tool buttons that reorder a list, each with an arrow icon painted at run time,
 * and adds them to a box layout in the order up, down, top, bottom. ArrowIcon draws each icon into
 * a transparent 16-pixel pixmap. MakeButton names and styles one button under the given parent.
 * AddMoveButtons returns all four pointers so the caller can connect them.
 */
#include "base/ui/move_buttons.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace base {
namespace {

constexpr int kIconSize = 16;

// A triangle pointing up or down, with a bar at its tip for the "to top/bottom" buttons.
QIcon ArrowIcon(bool up, bool withBar) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 72, 96));
    // With a bar, the tip moves from 3 to 6 (up) or from 13 to 10 (down), which leaves room for
    // the two-pixel bar drawn at y 2 or y 12.
    const double tip = up ? (withBar ? 6 : 3) : (withBar ? 10 : 13);
    const double base = up ? 13 : 3;
    QPainterPath triangle;
    triangle.moveTo(8, tip);
    triangle.lineTo(2.5, base);
    triangle.lineTo(13.5, base);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    // The bar spans the same 2.5 to 13.5 width as the triangle's base.
    if (withBar) painter.drawRect(QRectF(2.5, up ? 2 : 12, 11, 2));
    return QIcon(pixmap);
}

QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& tip, const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

MoveButtons AddMoveButtons(QBoxLayout* layout, QWidget* parent, const QString& namePrefix) {
    const MoveButtons buttons{
        MakeButton(parent, namePrefix + "Up", "Move up", ArrowIcon(true, false)),
        MakeButton(parent, namePrefix + "Down", "Move down", ArrowIcon(false, false)),
        MakeButton(parent, namePrefix + "Top", "Move to top", ArrowIcon(true, true)),
        MakeButton(parent, namePrefix + "Bottom", "Move to bottom", ArrowIcon(false, true)),
    };
    for (QToolButton* button : {buttons.up, buttons.down, buttons.top, buttons.bottom}) layout->addWidget(button);
    return buttons;
}

}  // namespace base
