#pragma once

#include <QGuiApplication>
#include <stdexcept>

#include "filters/text_raster.h"
#include "imageops/image_buffer.h"

namespace watermark_testing {

// Text needs a QGuiApplication; the test program's main does not make one, so the first
// test that draws text does, and it lives until the program ends.
inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "test_filters";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)application;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::logic_error("a non-GUI Qt application already exists");
}

// A text rasteriser that draws a solid block of a set size at the top-left corner (none for
// a blank text) and remembers what it was asked, so geometry tests do not depend on fonts.
// The block's colour plane names its pixels: red = x, green = y, blue = the ink's blue.
class BlockRaster final : public filters::TextRaster {
public:
    BlockRaster(int width, int height) : m_width(width), m_height(height) {}

    std::vector<std::string> Families() const override { return {"Alpha", "beta", "Gamma"}; }

    filters::TextPlanes Draw(const filters::TextRequest& request, imageops::TRGB ink) const override {
        m_last = request;
        const bool blank = request.text.find_first_not_of(' ') == std::string::npos;
        filters::TextPlanes planes{
            imageops::TImageBuffer(request.width, request.height, imageops::TPixelFormat::pf24RGB),
            imageops::TImageBuffer(request.width, request.height, imageops::TPixelFormat::pf24RGB)};
        planes.colour.Fill(0xFFFFFF);
        for (int y = 0; y < request.height; ++y)
            for (int x = 0; x < request.width; ++x)
                if (!blank && x < m_width && y < m_height) {
                    planes.colour.RgbLine(y)[x] = {ink.b, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
                    planes.mask.RgbLine(y)[x] = {255, 255, 255};
                }
        return planes;
    }

    const filters::TextRequest& Last() const { return m_last; }

private:
    int m_width, m_height;
    mutable filters::TextRequest m_last;
};

// One step of the layer flattening: d + ((w × (s − d)) >> 8), rounding toward minus infinity.
inline std::uint8_t Flatten(int d, int s, int weight) {
    return static_cast<std::uint8_t>(d + ((weight * (s - d)) >> 8));
}
inline imageops::TRGB Flatten(imageops::TRGB d, imageops::TRGB s, int weight) {
    return {Flatten(d.b, s.b, weight), Flatten(d.g, s.g, weight), Flatten(d.r, s.r, weight)};
}

}  // namespace watermark_testing
