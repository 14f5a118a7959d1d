/*
 * Builds a column of two auto-repeating arrow buttons that take no focus and step an integer
 * mirrored into the buddy line edit. Each click first resyncs the position from the field's text,
 * then clamps the stepped value and writes it back. Typed edits are therefore honoured before
 * stepping.
 */
#include "filters/ui/up_down.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "base/text_convert.h"

namespace filters {

// The position starts at 0 clamped into the range, so a range of 5..20 starts at 5. The field's
// text is not written here.
UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent),
      m_buddy(buddy),
      m_minimum(minimum),
      m_maximum(maximum),
      m_position(std::clamp(0, minimum, maximum)) {
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QToolButton* button : {up, down}) {
        button->setFixedSize(16, 11);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        column->addWidget(button);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::SetPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
    m_buddy->setText(QString::number(m_position));
}

void UpDown::FollowText() {
    const std::optional<int> value = base::TryStrToInt(m_buddy->text().toStdString());
    if (value && *value >= m_minimum && *value <= m_maximum) m_position = *value;
}

void UpDown::Step(int delta) {
    // With 7 typed into a 0..10 field, up gives 8. With 15 typed, the text is ignored and the old
    // position is stepped instead.
    FollowText();
    SetPosition(m_position + delta);
}

}  // namespace filters
