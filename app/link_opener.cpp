/*
 * Opens a link through a chain of replaceable ways: first the desktop's handler, then two
 * command-line openers started without a shell. SystemLinkWays binds that chain to Qt's desktop
 * services, detached processes and executable search.
 */
#include "app/link_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "app/version.h"

namespace app {

LinkWays SystemLinkWays() {
    return LinkWays{
        [](const QString& link) { return QDesktopServices::openUrl(QUrl(link)); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
        [](const QString& program) { return QStandardPaths::findExecutable(program); },
    };
}

bool OpenLink(const QString& link, const LinkWays& ways) {
    if (ways.openWithDesktop && ways.openWithDesktop(link)) return true;
    if (!ways.startProgram) return false;
    for (const QString& name : {QStringLiteral("xdg-open"), QStringLiteral("x-www-browser")}) {
        const QString program = ways.findProgram ? ways.findProgram(name) : name;
        // An empty lookup result skips that opener; the link is passed as the single argument.
        if (!program.isEmpty() && ways.startProgram(program, {link})) return true;
    }
    return false;
}

QString SupportMailLink() {
    return QString("mailto:") + kSupportAddress + "?subject=" + QString(kProgramName).replace(' ', "%20");
}

}  // namespace app
