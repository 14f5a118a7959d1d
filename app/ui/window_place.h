#pragma once

#include <filesystem>

class QMainWindow;
class QSplitter;

namespace app {

// Where the main window was left: its size and place (also maximised) and where its
// splitters were dragged, in section [Window] of Config.ini. A file without the section
// restores nothing, so the window opens at its first size with its first layout.
// Returns whether a size and place were restored.
bool RestoreWindowPlace(const std::filesystem::path& configIni, QMainWindow& window, QSplitter& sides,
                        QSplitter& lists);
// Throws base::FileError when Config.ini cannot be written.
void StoreWindowPlace(const std::filesystem::path& configIni, const QMainWindow& window, const QSplitter& sides,
                      const QSplitter& lists);

// Whether the image list showed thumbnails when the window was closed ([Window] Thumbnails;
// paths when the key is missing). Throws base::FileError as the place does.
bool StoredThumbnailMode(const std::filesystem::path& configIni);
void StoreThumbnailMode(const std::filesystem::path& configIni, bool thumbnails);

}  // namespace app
