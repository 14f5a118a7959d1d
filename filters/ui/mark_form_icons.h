#pragma once

#include <QIcon>
#include <QSize>

namespace filters {

// The pictures of the watermark window's tool buttons, drawn rather than shipped.

inline constexpr QSize kIconSize(16, 16);

// A letter in the style it switches on: the bold, italic and underline buttons.
QIcon LetterIcon(const QString& letter, bool bold, bool italic, bool underline);
// Four text lines aligned left (0), centred (1) or right (2).
QIcon AlignIcon(int align);
// The font dialog's button.
QIcon FontIcon();
// A square with a dot where the mark goes: position 0..8 in reading order.
QIcon PositionIcon(int position);

}  // namespace filters
