#pragma once

#include <QApplication>

namespace app {

// Shows an exception that escapes an event handler in the standard error box and goes on,
// as the program does for every failure a user can cause.
class PhoterraApplication final : public QApplication {
public:
    PhoterraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace app
