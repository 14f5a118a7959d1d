/*
 * Converts a buffer between pixel formats by reading each pixel as 24-bit colour and writing it in
 * the target layout into a new buffer of the same size. The new buffer then takes the old one's
 * place through Swap. ReadRgb decides which formats can be sources and WriteRgb which can be
 * targets; pf8p is read through the palette but never written. ToRgb24 builds on
 * ConvertPixelFormat and turns its false into an ImageError.
 */
#include "imageops/pixel_convert.h"

#include <cstring>

#include "imageops/colour_math.h"

namespace imageops {
namespace {

using F = TPixelFormat;

// Reads pixel x of a row of any convertible format as colour.
TRGB ReadRgb(const TImageBuffer& image, const std::uint8_t* row, int x) {
    switch (image.PixelFormat()) {
        case F::pf1g: {
            // Bit 7 - (x & 7) of byte x / 8: x = 10 reads bit 5 of byte 1, and a set bit is white
            // (255).
            const std::uint8_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            return {v, v, v};
        }
        case F::pf8p:
            return image.Palette()[row[x]];
        case F::pf8g:
            return {row[x], row[x], row[x]};
        case F::pf16g: {
            std::uint16_t v;
            // memcpy reads the native-order sample without assuming alignment; its high byte is
            // the grey.
            std::memcpy(&v, row + 2 * x, 2);
            const auto g = static_cast<std::uint8_t>(v >> 8);
            return {g, g, g};
        }
        case F::pf24RGB:
            return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        case F::pf32RGB:
            return {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        case F::pfNull:
        case F::pf32f:
        case F::pfCMYK:
        case F::pf48RGB:
        case F::pfCIELab:
            break;
    }
    return {0, 0, 0};
}

void WriteRgb(TPixelFormat format, std::uint8_t* row, int x, TRGB c) {
    switch (format) {
        case F::pf1g: {
            const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
            // Grey is thresholded at 128, and both branches set or clear the bit, so the row's
            // earlier contents do not matter.
            if (RGBToGray(c) >= 128)
                row[x >> 3] |= mask;
            else
                row[x >> 3] &= static_cast<std::uint8_t>(~mask);
            break;
        }
        case F::pf8g:
            row[x] = static_cast<std::uint8_t>(RGBToGray(c));
            break;
        case F::pf16g: {
            // × 257 spreads 0..255 over all 16 bits (255 × 257 = 65535), and ReadRgb's high byte
            // gives the grey back: 128 → 32896 → 128.
            const auto v = static_cast<std::uint16_t>(RGBToGray(c) * 257);
            std::memcpy(row + 2 * x, &v, 2);
            break;
        }
        case F::pf24RGB:
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
            break;
        case F::pf32RGB:
            row[4 * x] = c.b;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.r;
            row[4 * x + 3] = 0;
            break;
        case F::pfNull:
        case F::pf8p:
        case F::pf32f:
        case F::pfCMYK:
        case F::pf48RGB:
        case F::pfCIELab:
            break;
    }
}

bool Readable(F format) {
    return format == F::pf1g || format == F::pf8p || format == F::pf8g || format == F::pf16g || format == F::pf24RGB ||
           format == F::pf32RGB;
}
// pf8p is not a target: choosing a palette is a writer's job, not a conversion.
bool Writable(F format) {
    return format == F::pf1g || format == F::pf8g || format == F::pf16g || format == F::pf24RGB || format == F::pf32RGB;
}

}  // namespace

bool ConvertPixelFormat(TImageBuffer& image, TPixelFormat target) {
    const F source = image.PixelFormat();
    // This returns true before any check, so even a format with no conversion counts as converted
    // to itself.
    if (source == target) return true;
    if (!Readable(source) || !Writable(target)) return false;
    TImageBuffer result(image.Width(), image.Height(), target);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* in = image.ScanLine(y);
        std::uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) WriteRgb(target, out, x, ReadRgb(image, in, x));
    }
    if (const TImageBuffer* alpha = image.AlphaChannel()) result.SetAlphaChannel(*alpha);
    // After Swap the old pixels belong to result and are released with it on return.
    image.Swap(result);
    return true;
}

TImageBuffer ToRgb24(const TImageBuffer& image) {
    // A copy is converted, so the caller's buffer stays as it was even when the conversion throws.
    TImageBuffer copy(image);
    if (!ConvertPixelFormat(copy, F::pf24RGB))
        throw ImageError(std::string("Cannot convert pixel format ") + PixelFormatName(image.PixelFormat()));
    return copy;
}

}  // namespace imageops
