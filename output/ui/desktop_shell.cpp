/*
 * Opens paths through the opener handed to the constructor and shows a "no program" message when
 * it reports failure. ShowInFileManager first asks the freedesktop FileManager1 service on the
 * session bus to select the file, and only when that request gets no proper reply does it open the
 * parent folder through the same opener.
 */
#include "output/ui/desktop_shell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "base/ui/no_program.h"

namespace output {
namespace {

QUrl LocalUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// True when a file manager took the request; the call waits at most two seconds.
bool ShowItemsOverDBus(const QUrl& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of URIs and a startup id, which is left empty here.
    call << QStringList{file.toString()} << QString();
    // An error reply, a timeout or a missing service all give a non-reply type, so each counts as
    // refused.
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void QtDesktopShell::Open(const std::filesystem::path& path) {
    if (!m_open(LocalUrl(path)))
        base::SayNoProgramFor(QApplication::activeWindow(), QString::fromStdString(path.string()));
}

void QtDesktopShell::OpenFile(const std::filesystem::path& file) { Open(file); }

void QtDesktopShell::OpenFolder(const std::filesystem::path& folder) { Open(folder); }

void QtDesktopShell::ShowInFileManager(const std::filesystem::path& file) {
    // The fallback also runs when no session bus is connected at all.
    if (!ShowItemsOverDBus(LocalUrl(file))) OpenFolder(file.parent_path());
}

}  // namespace output
