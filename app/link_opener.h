#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace app {

// The ways a link can be opened, replaceable so tests can watch which ones are tried.
struct LinkWays {
    // The desktop's handler for the link itself.
    std::function<bool(const QString& link)> openWithDesktop;
    // Starts a program with an argument list (never through a shell); true when it started.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // The full path of an installed program, empty when it is not installed; without it the
    // names are handed to startProgram as they are.
    std::function<QString(const QString& program)> findProgram;
};

LinkWays SystemLinkWays();

// Tries the desktop's handler, then xdg-open, then x-www-browser, each only when installed;
// true at the first that works.
bool OpenLink(const QString& link, const LinkWays& ways = SystemLinkWays());

// The "mailto:" link of the support menu entry.
QString SupportMailLink();

}  // namespace app
