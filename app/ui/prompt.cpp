/*
 * Sends message boxes through a replaceable Prompter. A real QMessageBox-based prompter serves
 * unless a test installed another, and ShowException uses it for a critical box titled with the
 * application's display name.
 */
#include "app/ui/prompt.h"

#include <QApplication>

namespace app {
namespace {

class MessageBoxPrompter final : public Prompter {
public:
    QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
        QMessageBox box(icon, title, text, buttons, parent);
        // exec returns the clicked button's StandardButton value, hence the cast.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

Prompter* g_prompter = nullptr;

}  // namespace

Prompter& CurrentPrompter() {
    static MessageBoxPrompter real;
    return g_prompter ? *g_prompter : real;
}

void SetPrompter(Prompter* prompter) { g_prompter = prompter; }

void ShowException(QWidget* parent, const QString& message) {
    CurrentPrompter().Message(parent, QApplication::applicationDisplayName(), message, QMessageBox::Critical,
                              QMessageBox::Ok);
}

}  // namespace app
