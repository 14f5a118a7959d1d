#include "output/ui/desktop_shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace output {
namespace {

QUrl LocalUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// True when a file manager took the request; the call waits at most two seconds.
bool ShowItemsOverDBus(const QUrl& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{file.toString()} << QString();
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void QtDesktopShell::OpenFile(const std::filesystem::path& file) { QDesktopServices::openUrl(LocalUrl(file)); }

void QtDesktopShell::OpenFolder(const std::filesystem::path& folder) { QDesktopServices::openUrl(LocalUrl(folder)); }

void QtDesktopShell::ShowInFileManager(const std::filesystem::path& file) {
    if (!ShowItemsOverDBus(LocalUrl(file))) OpenFolder(file.parent_path());
}

}  // namespace output
