#include "app/link_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "app/version.h"

namespace app {

LinkWays SystemLinkWays() {
    return LinkWays{
        [](const QString& link) { return QDesktopServices::openUrl(QUrl(link)); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
    };
}

bool OpenLink(const QString& link, const LinkWays& ways) {
    if (ways.openWithDesktop && ways.openWithDesktop(link)) return true;
    if (!ways.startProgram) return false;
    return ways.startProgram("xdg-open", {link}) || ways.startProgram("x-www-browser", {link});
}

QString SupportMailLink() {
    return QString("mailto:") + kSupportAddress + "?subject=" + QString(kProgramName).replace(' ', "%20");
}

}  // namespace app
