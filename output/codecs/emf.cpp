/*
 * Renders an enhanced metafile into a white-backed 24-bit RGB image at 96 dots per inch. The pixel
 * size comes from the header's frame rectangle, which is given in hundredths of a millimetre.
 * libemf2svg turns the records into SVG text, Qt's SVG renderer paints that onto an ARGB canvas,
 * and the canvas is then copied channel by channel into the result. Without a QGuiApplication
 * instance the call is refused before any conversion.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "output/codecs/metafile.h"

extern "C" {
#include <emf2svg.h>
}

#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

using imageops::TRGB;

constexpr double kDotsPerInch = 96;

// Reads a little-endian 32-bit value with no bounds check; the 88-byte minimum covers every offset
// read here, the highest being 40 + 3.
std::uint32_t Le32(ByteView bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

DecodedImage ReadEmf(ByteView file, const ProgressFn& progress) {
    // The header record: type 1, size, bounds, then the frame in 0.01 mm at byte 24, and the
    // " EMF" signature at byte 40.
    if (file.size() < 88 || Le32(file, 0) != 1 || Le32(file, 40) != 0x464D4520)
        throw DecodeError("Not an enhanced metafile");
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw DecodeError("Enhanced metafiles need the program's graphics platform, which is not running");
    const auto frame = [&](std::size_t at) { return static_cast<std::int32_t>(Le32(file, at)); };
    // The frame width is right minus left, worked in double so extreme int32 values cannot
    // overflow. For example, 0 to 21000 is 210 mm, and 210 / 25.4 * 96 ≈ 793.7 rounds to 794
    // pixels.
    const double widthMm = (static_cast<double>(frame(32)) - frame(24)) / 100.0;
    const double heightMm = (static_cast<double>(frame(36)) - frame(28)) / 100.0;
    const std::int64_t width = std::llround(widthMm / 25.4 * kDotsPerInch);
    const std::int64_t height = std::llround(heightMm / 25.4 * kDotsPerInch);
    // The size is checked before the converter or the canvas allocates anything.
    CheckDecodeSize(width, height);

    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // The converter is given the same pixel size as the canvas it will be drawn on.
    options.imgWidth = static_cast<double>(width);
    options.imgHeight = static_cast<double>(height);
    char* svg = nullptr;
    std::size_t svgLength = 0;
    // libemf2svg only reads the buffer.
    const int converted = emf2svg(reinterpret_cast<char*>(const_cast<std::uint8_t*>(file.data())), file.size(), &svg,
                                  &svgLength, &options);
    // Takes ownership of the converter's buffer, so std::free releases it on every exit, including
    // the throws below.
    const std::unique_ptr<char, decltype(&std::free)> svgText(svg, &std::free);
    if (!converted || !svg) throw DecodeError("The EMF picture cannot be drawn");
    if (progress) progress(40);

    QSvgRenderer renderer(QByteArray(svg, static_cast<qsizetype>(svgLength)));
    if (!renderer.isValid()) throw DecodeError("The EMF picture cannot be drawn");
    QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    // The canvas is filled white first because alpha is dropped in the copy, so anything the
    // drawing leaves transparent ends up white.
    canvas.fill(Qt::white);
    {
        // The painter lives in its own scope so it has finished before the canvas pixels are read.
        QPainter painter(&canvas);
        renderer.render(&painter, QRectF(0, 0, static_cast<double>(width), static_cast<double>(height)));
    }
    DecodedImage result;
    result.info.samplesPerPixel = 3;
    result.image.Allocate(static_cast<int>(width), static_cast<int>(height), imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        TRGB* out = result.image.RgbLine(y);
        // QRgb packs red, green and blue; TRGB wants blue first, so the channels are reordered and
        // alpha is discarded.
        for (int x = 0; x < canvas.width(); ++x)
            out[x] = TRGB{static_cast<std::uint8_t>(qBlue(in[x])), static_cast<std::uint8_t>(qGreen(in[x])),
                          static_cast<std::uint8_t>(qRed(in[x]))};
    }
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
