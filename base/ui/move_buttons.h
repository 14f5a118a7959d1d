#pragma once

#include <QString>

class QBoxLayout;
class QToolButton;
class QWidget;

namespace base {

// The four arrow buttons under a list, left to right: up one, down one, to top, to bottom.
struct MoveButtons {
    QToolButton* up;
    QToolButton* down;
    QToolButton* top;
    QToolButton* bottom;
};

// Adds the four buttons to layout; their object names are namePrefix followed by "Up",
// "Down", "Top" and "Bottom".
MoveButtons AddMoveButtons(QBoxLayout* layout, QWidget* parent, const QString& namePrefix);

}  // namespace base
