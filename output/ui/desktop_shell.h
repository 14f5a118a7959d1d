#pragma once

#include <QDesktopServices>
#include <QUrl>
#include <functional>

#include "output/message_log.h"

namespace output {

// Hands files and folders to the desktop: the associated program through QDesktopServices,
// a file selected in the file manager through the freedesktop FileManager1 D-Bus service,
// and the file's folder when no file manager answers there.
// A request nothing on the system can open is answered by a message box instead of silence.
class QtDesktopShell final : public DesktopShell {
public:
    // open: hands a URL to the desktop, true when a program took it.
    explicit QtDesktopShell(std::function<bool(const QUrl&)> open = &QDesktopServices::openUrl)
        : m_open(std::move(open)) {}

    void OpenFile(const std::filesystem::path& file) override;
    void OpenFolder(const std::filesystem::path& folder) override;
    void ShowInFileManager(const std::filesystem::path& file) override;

private:
    void Open(const std::filesystem::path& path);

    std::function<bool(const QUrl&)> m_open;
};

}  // namespace output
