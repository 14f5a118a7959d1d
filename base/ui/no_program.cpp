/*
 * Shows a warning through the current prompter, titled with the application's display name, saying
 * that nothing opens the given item, with a single OK button.
 */
#include "base/ui/no_program.h"

#include <QApplication>

#include "base/ui/prompt.h"

namespace base {

void SayNoProgramFor(QWidget* parent, const QString& what) {
    CurrentPrompter().Message(parent, QApplication::applicationDisplayName(),
                              QStringLiteral("No program is set up to open %1.").arg(what), QMessageBox::Warning,
                              QMessageBox::Ok);
}

}  // namespace base
