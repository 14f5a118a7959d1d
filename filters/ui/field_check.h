#pragma once

#include <QString>

class QLineEdit;

namespace filters {

// Marks a field red with the conversion error as its tool tip, or clears the mark for an
// empty error.
void MarkField(QLineEdit* edit, const QString& error);

// Checks that a field holds a whole number (or exactly `allowed`, when given), marking it as
// MarkField does; true when it does.
bool CheckIntegerField(QLineEdit* edit, const QString& allowed = {});

// Checks every field before a dialog closes: marks each, focuses the first bad one with its
// text selected, and returns false when there is one, so nothing typed is lost.
bool CheckIntegerFields(std::initializer_list<QLineEdit*> edits, const QString& allowed = {});

}  // namespace filters
