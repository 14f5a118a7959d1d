#include "app/ui/window_place.h"

#include <QByteArray>
#include <QMainWindow>
#include <QSplitter>
#include <QStringList>

#include "base/ini_file.h"

namespace app {
namespace {

constexpr const char* kSection = "Window";

// "560,188": the splitter's sizes in pixels, left to right or top to bottom.
std::string SizesText(const QSplitter& splitter) {
    QStringList sizes;
    for (int size : splitter.sizes()) sizes << QString::number(size);
    return sizes.join(',').toStdString();
}

// Sizes written by hand or by another layout of the window are left alone when they do not
// name one positive size per part; the splitter fits valid ones into its room.
void RestoreSizes(QSplitter& splitter, const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(',');
    if (parts.size() != splitter.count()) return;
    QList<int> sizes;
    for (const QString& part : parts) {
        bool number = false;
        const int size = part.trimmed().toInt(&number);
        if (!number || size <= 0) return;
        sizes << size;
    }
    splitter.setSizes(sizes);
}

}  // namespace

bool RestoreWindowPlace(const std::filesystem::path& configIni, QMainWindow& window, QSplitter& sides,
                        QSplitter& lists) {
    const base::IniFile config(configIni);
    // Qt's own record of size, place and maximised state: it also moves a window that would
    // come up outside every screen (a screen that is gone) back onto one.
    const QByteArray geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(config.ReadString(kSection, "Geometry", "")));
    const bool placed = !geometry.isEmpty() && window.restoreGeometry(geometry);
    RestoreSizes(sides, config.ReadString(kSection, "Sides", ""));
    RestoreSizes(lists, config.ReadString(kSection, "Lists", ""));
    return placed;
}

void StoreWindowPlace(const std::filesystem::path& configIni, const QMainWindow& window, const QSplitter& sides,
                      const QSplitter& lists) {
    base::IniFile(configIni).WriteStrings(kSection, {{"Geometry", window.saveGeometry().toBase64().toStdString()},
                                                     {"Sides", SizesText(sides)},
                                                     {"Lists", SizesText(lists)}});
}

bool StoredThumbnailMode(const std::filesystem::path& configIni) {
    // Anything but 1, also a value written by hand, is the first mode.
    return base::IniFile(configIni).ReadString(kSection, "Thumbnails", "0") == "1";
}

void StoreThumbnailMode(const std::filesystem::path& configIni, bool thumbnails) {
    base::IniFile(configIni).WriteBool(kSection, "Thumbnails", thumbnails);
}

}  // namespace app
