/*
 * Sets the application's names, icon and style. It also wraps every event delivery so that an
 * exception thrown by a handler is shown in an error box instead of leaving the event loop.
 */
#include "app/ui/application.h"

#include <QIcon>
#include <exception>

#include "base/ui/prompt.h"

namespace app {

PhoterraApplication::PhoterraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Photerra");
    setOrganizationName("Kelvane");
    setApplicationDisplayName("Kelvane Photerra");
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    setDesktopFileName("photerra");
    setWindowIcon(QIcon::fromTheme("photerra", QIcon(":/photerra/photerra.svg")));
    setStyle("Fusion");
}

bool PhoterraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        base::ShowException(activeWindow(), QString::fromStdString(error.what()));
    } catch (...) {
        base::ShowException(activeWindow(), QString());
    }
    // Reached only after a caught exception; false reports the event as not handled.
    return false;
}

}  // namespace app
