/*
 * Maps each SpecialFolder to Qt's writable standard location and strips trailing slashes, keeping
 * a lone "/" as it is; an empty answer from Qt stays empty.
 */
#include "base/special_folders.h"

#include <QStandardPaths>

namespace base {

std::string SpecialFolderPath(SpecialFolder folder) {
    QString path;
    switch (folder) {
        case SpecialFolder::LocalAppData:
            path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            break;
        case SpecialFolder::Personal:
            path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            break;
    }
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path.toStdString();
}

}  // namespace base
