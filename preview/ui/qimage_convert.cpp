#include "preview/ui/qimage_convert.h"

#include "imageops/pixel_convert.h"

namespace preview {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

QImage FromRgb24(const TImageBuffer& image, bool withAlpha) {
    const TImageBuffer* alpha = withAlpha ? image.AlphaChannel() : nullptr;
    if (alpha && alpha->Full()) alpha = nullptr;
    QImage result(image.Width(), image.Height(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (result.isNull()) return result;
    for (int y = 0; y < image.Height(); ++y) {
        const TRGB* in = image.RgbLine(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        if (alpha) {
            const std::uint8_t* a = alpha->ScanLine(y);
            for (int x = 0; x < image.Width(); ++x) {
                const unsigned w = a[x];
                out[x] = qRgba(static_cast<int>((in[x].r * w + 127) / 255), static_cast<int>((in[x].g * w + 127) / 255),
                               static_cast<int>((in[x].b * w + 127) / 255), static_cast<int>(w));
            }
        } else {
            for (int x = 0; x < image.Width(); ++x) out[x] = qRgb(in[x].r, in[x].g, in[x].b);
        }
    }
    return result;
}

}  // namespace

QImage ToQImage(const TImageBuffer& image, bool withAlpha) {
    if (image.Empty()) return {};
    if (image.PixelFormat() == TPixelFormat::pf24RGB) return FromRgb24(image, withAlpha);
    return FromRgb24(imageops::ToRgb24(image), withAlpha);
}

TImageBuffer FromQImage(const QImage& image) {
    if (image.isNull()) return {};
    const bool hasAlpha = image.hasAlphaChannel();
    const QImage source = image.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    TImageBuffer result(source.width(), source.height(), TPixelFormat::pf24RGB);
    TImageBuffer* alpha = hasAlpha ? &result.GetAlphaChannel() : nullptr;
    bool opaque = true;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        TRGB* out = result.RgbLine(y);
        std::uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
        for (int x = 0; x < source.width(); ++x) {
            out[x] = TRGB{static_cast<std::uint8_t>(qBlue(in[x])), static_cast<std::uint8_t>(qGreen(in[x])),
                          static_cast<std::uint8_t>(qRed(in[x]))};
            if (a) {
                a[x] = static_cast<std::uint8_t>(qAlpha(in[x]));
                opaque = opaque && a[x] == 255;
            }
        }
    }
    if (alpha) alpha->SetFull(opaque);
    return result;
}

}  // namespace preview
