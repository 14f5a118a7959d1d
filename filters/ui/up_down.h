#pragma once

#include <QWidget>

class QLineEdit;

namespace filters {

// A pair of arrow buttons that steps the whole number in its buddy field within a range. The
// position follows the field's text while that is a number inside the range, and keeps its
// last value otherwise; a step writes the new position into the field.
class UpDown final : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent);
    int Position() const { return m_position; }
    // Clamps to the range and writes the position into the field.
    void SetPosition(int position);
    // Reads the field's text, as the field's change handler asks it to.
    void FollowText();

private:
    void Step(int delta);

    QLineEdit* m_buddy;
    int m_minimum;
    int m_maximum;
    int m_position;
};

}  // namespace filters
