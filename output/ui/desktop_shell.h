#pragma once

#include "output/message_log.h"

namespace output {

// Hands files and folders to the desktop: the associated program through QDesktopServices,
// a file selected in the file manager through the freedesktop FileManager1 D-Bus service,
// and the file's folder when no file manager answers there.
class QtDesktopShell final : public DesktopShell {
public:
    void OpenFile(const std::filesystem::path& file) override;
    void OpenFolder(const std::filesystem::path& folder) override;
    void ShowInFileManager(const std::filesystem::path& file) override;
};

}  // namespace output
