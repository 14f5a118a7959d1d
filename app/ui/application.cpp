#include "app/ui/application.h"

#include <exception>

#include "base/ui/prompt.h"

namespace app {

PhoterraApplication::PhoterraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Photerra");
    setOrganizationName("Kelvane");
    setApplicationDisplayName("Kelvane Photerra");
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
    return false;
}

}  // namespace app
