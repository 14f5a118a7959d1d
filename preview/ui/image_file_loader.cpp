#include "preview/ui/image_file_loader.h"

#include <QFile>
#include <QImageReader>

#include "app/ini_file.h"
#include "preview/ui/qimage_convert.h"

namespace preview {

// Qt's own readers stand in here until the program's codecs take over this one function.
bool LoadImageFile(const std::string& path, imageops::TImageBuffer& image) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw app::FileError("Cannot open file \"" + path + "\". " + file.errorString().toStdString());
    image = imageops::TImageBuffer();
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > imageops::PixelLimit())
        return false;
    QImage decoded;
    if (!reader.read(&decoded)) return false;
    try {
        image = FromQImage(decoded);
    } catch (const imageops::ImageError&) {
        return false;  // over the pixel limit: refused like any undecodable file
    }
    return true;
}

}  // namespace preview
