/*
 * Supplies watermark picture buffers: files decoded by QtGui, the logo compiled into the
 * resources, its installed path and a plain sample picture. FromQImage converts each decoded
 * QImage to ARGB32 and splits it into a pf24RGB buffer with a separate pf8g alpha plane attached.
 */
#include "filters/watermark_picture.h"

#include <QImage>
#include <climits>
#include <stdexcept>
#include <string>

#include "base/input_file.h"
#include "imageops/colour_math.h"

namespace filters {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

TImageBuffer FromQImage(const QImage& source) {
    // ARGB32 gives one 32-bit QRgb per pixel for the channel reads below. An image without alpha
    // converts with alpha 255 throughout.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    TImageBuffer picture(image.width(), image.height(), TPixelFormat::pf24RGB);
    TImageBuffer alpha(image.width(), image.height(), TPixelFormat::pf8g);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        imageops::TRGB* out = picture.RgbLine(y);
        std::uint8_t* outAlpha = alpha.ScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            out[x] = {static_cast<std::uint8_t>(qBlue(in[x])), static_cast<std::uint8_t>(qGreen(in[x])),
                      static_cast<std::uint8_t>(qRed(in[x]))};
            outAlpha[x] = static_cast<std::uint8_t>(qAlpha(in[x]));
        }
    }
    picture.SetAlphaChannel(std::move(alpha));
    return picture;
}

}  // namespace

std::optional<TImageBuffer> ReadPictureWithQImage(const std::filesystem::path& path) {
    // Read here rather than by QImage, which would wait on a pipe and read a device without end.
    std::string bytes;
    // A nonzero return from ReadInputFile counts as failure. INT_MAX caps the size so the length
    // fits the int that loadFromData takes.
    if (base::ReadInputFile(path, bytes, INT_MAX)) return std::nullopt;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) ||
        image.isNull())
        return std::nullopt;
    // The dimensions are multiplied in 64 bits, so a huge decoded image fails the pixel limit
    // instead of overflowing int.
    if (static_cast<std::int64_t>(image.width()) * image.height() > imageops::PixelLimit()) return std::nullopt;
    return FromQImage(image);
}

TImageBuffer BuiltInLogo() {
    QImage image;
    // A missing resource is a build error, not a user error, so it throws instead of returning a
    // fallback.
    if (!image.load(QStringLiteral(":/photerra/logo.png"), "PNG"))
        throw std::logic_error("The built-in watermark picture is missing from the program");
    return FromQImage(image);
}

std::string BuiltInLogoPath() { return std::string(PHOTERRA_INSTALL_DATA_DIR) + "/logo.png"; }

TImageBuffer SamplePicture() {
    TImageBuffer picture(320, 240, TPixelFormat::pf24RGB);
    picture.Fill(imageops::RGBToColor(66, 127, 237));
    return picture;
}

}  // namespace filters
