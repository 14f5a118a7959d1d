#pragma once

#include <QMessageBox>
#include <QString>

namespace app {

// Every message box and question of the program goes through one Prompter, so tests can
// answer them and read their exact text, title, icon and buttons.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) = 0;
};

// The prompter in use: real message boxes unless a test installed another.
Prompter& CurrentPrompter();
// Installs a prompter (nullptr restores the real one); the caller keeps ownership.
void SetPrompter(Prompter* prompter);

// The standard error box for an exception that escaped an event handler.
void ShowException(QWidget* parent, const QString& message);

}  // namespace app
