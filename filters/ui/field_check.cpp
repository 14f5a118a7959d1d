/*
 * Checks line-edit text as an integer through base::StrToInt and marks a failure with a pink
 * background and the conversion error as the tool tip. CheckIntegerFields runs this check over a
 * group of fields.
 */
#include "filters/ui/field_check.h"

#include <QLineEdit>

#include "base/text_convert.h"

namespace filters {

void MarkField(QLineEdit* edit, const QString& error) {
    edit->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("QLineEdit { background-color: #ffc0c0; }"));
    edit->setToolTip(error);
}

bool CheckIntegerField(QLineEdit* edit, const QString& allowed) {
    // The allowed text is accepted as it stands, before any conversion, so a keyword that is not a
    // number can pass.
    if (!allowed.isEmpty() && edit->text() == allowed) {
        MarkField(edit, {});
        return true;
    }
    try {
        base::StrToInt(edit->text().toStdString());
        MarkField(edit, {});
        return true;
    } catch (const base::ConvertError& error) {
        MarkField(edit, QString::fromStdString(error.what()));
        return false;
    }
}

bool CheckIntegerFields(std::initializer_list<QLineEdit*> edits, const QString& allowed) {
    QLineEdit* firstBad = nullptr;
    for (QLineEdit* edit : edits)
        if (!CheckIntegerField(edit, allowed) && !firstBad) firstBad = edit;
    if (!firstBad) return true;
    firstBad->setFocus();
    firstBad->selectAll();
    return false;
}

}  // namespace filters
