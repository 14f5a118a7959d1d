/*
 * Converts between imageops buffers and QImage. ToQImage brings any buffer to pf24RGB and writes
 * 32-bit pixels into memory taken from a process-wide pool. QImage's cleanup callback hands that
 * memory back once no copy of the image uses it. An alpha plane marked full is dropped, so opaque
 * pictures take Format_RGB32. FromQImage copies the other way and marks the alpha plane full when
 * every pixel is opaque.
 */
#include "preview/ui/qimage_convert.h"

#include <memory>

#include "imageops/pixel_block_pool.h"
#include "imageops/pixel_convert.h"

namespace preview {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// The views make a display copy of their picture at every refresh. Its memory comes from a
// pool of its own: a fresh 96 MB for a 24-megapixel photograph would be faulted in page by
// page each time, which took longer than filling it.
// Never destroyed: an image may still be released by another static's destructor at exit.
imageops::PixelBlockPool& DisplayPool() {
    static auto* pool = new imageops::PixelBlockPool;
    return *pool;
}

// QImage calls this cleanup with the PixelBlock pointer it was given. The block returns to the
// pool with its capacity, which may exceed the size asked for, and the record is deleted.
void ReturnBlock(void* block) {
    const auto* taken = static_cast<imageops::PixelBlock*>(block);
    DisplayPool().Return(taken->data, taken->capacity);
    delete taken;
}

QImage PooledImage(int width, int height, QImage::Format format) {
    // 4 bytes per pixel with no padding, in both formats. For example, 1000 × 500 gives 4000 bytes
    // per line and asks the pool for 2,000,000 bytes.
    const qsizetype bytesPerLine = static_cast<qsizetype>(width) * 4;
    // Held by unique_ptr so that every early return frees the record.
    auto block = std::make_unique<imageops::PixelBlock>(
        DisplayPool().Take(static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height), false));
    // No memory from the pool gives a null image, which FromRgb24 tests.
    if (!block->data) return {};
    QImage image(block->data, width, height, bytesPerLine, format, ReturnBlock, block.get());
    // A null QImage never calls its cleanup, so the memory is returned here.
    if (image.isNull()) {
        DisplayPool().Return(block->data, block->capacity);
        return image;
    }
    // From here ReturnBlock deletes the record.
    block.release();  // now owned by the image's cleanup
    return image;
}

QImage FromRgb24(const TImageBuffer& image, bool withAlpha) {
    const TImageBuffer* alpha = withAlpha ? image.AlphaChannel() : nullptr;
    // A plane marked full is treated like none, so no premultiply pass is made.
    if (alpha && alpha->Full()) alpha = nullptr;
    QImage result =
        PooledImage(image.Width(), image.Height(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (result.isNull()) return result;
    for (int y = 0; y < image.Height(); ++y) {
        const TRGB* in = image.RgbLine(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        if (alpha) {
            const std::uint8_t* a = alpha->ScanLine(y);
            for (int x = 0; x < image.Width(); ++x) {
                // Premultiplies with rounding. For example, r = 200 and alpha 128 give (25600 +
                // 127) / 255 = 100.
                const unsigned w = a[x];
                out[x] = qRgba(static_cast<int>((in[x].r * w + 127) / 255), static_cast<int>((in[x].g * w + 127) / 255),
                               static_cast<int>((in[x].b * w + 127) / 255), static_cast<int>(w));
            }
        } else {
            // qRgb sets alpha to 255, as Format_RGB32 expects.
            for (int x = 0; x < image.Width(); ++x) out[x] = qRgb(in[x].r, in[x].g, in[x].b);
        }
    }
    return result;
}

}  // namespace

QImage ToQImage(const TImageBuffer& image, bool withAlpha) {
    if (image.Empty()) return {};
    if (image.PixelFormat() == TPixelFormat::pf24RGB) return FromRgb24(image, withAlpha);
    // A temporary pf24RGB copy, freed when the call returns.
    return FromRgb24(imageops::ToRgb24(image), withAlpha);
}

TImageBuffer FromQImage(const QImage& image) {
    if (image.isNull()) return {};
    const bool hasAlpha = image.hasAlphaChannel();
    // Non-premultiplied ARGB32 gives straight colour values to qRed and the other accessors, and
    // RGB32 reads every alpha as 255.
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
                // Stays true only while every alpha value is 255.
                opaque = opaque && a[x] == 255;
            }
        }
    }
    // Records whether the plane is all opaque, so a later ToQImage can skip it.
    if (alpha) alpha->SetFull(opaque);
    return result;
}

}  // namespace preview
