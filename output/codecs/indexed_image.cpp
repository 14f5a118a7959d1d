/*
 * Turns a 1-bit grey or 24-bit RGB image into one palette index byte per pixel. Two colours use a
 * fixed black and white threshold. Larger counts try an exact palette of the image's own colours
 * first, and fall back to libimagequant's quantisation with a dithered remap. ReduceColours sizes
 * the index buffer once. Exact fills indices and palette as it goes; when it gives up, it leaves
 * partial data that Quantise then fully overwrites.
 */
#include "output/codecs/indexed_image.h"

#include <libimagequant.h>

#include <memory>
#include <unordered_map>

#include "imageops/colour_math.h"
#include "output/codecs/codec_types.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// pf1g packs pixels most significant bit first: x = 10 reads byte 1, shifted right by 7 − 2 = 5.
// Every other format is read as packed TRGB.
TRGB PixelAt(const TImageBuffer& image, const std::uint8_t* row, int x) {
    if (image.PixelFormat() == TPixelFormat::pf1g) {
        const std::uint8_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        return TRGB{v, v, v};
    }
    return reinterpret_cast<const TRGB*>(row)[x];
}

// Each colour is keyed by r, g and b packed into 24 bits. try_emplace offers the next palette
// index, which is kept only when the colour is new.
bool Exact(const TImageBuffer& image, int colours, IndexedImage& out) {
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = image.ScanLine(y);
        std::uint8_t* indices = out.indices.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            const TRGB c = PixelAt(image, row, x);
            const auto [it, added] =
                seen.try_emplace(c.r | (c.g << 8) | (c.b << 16), static_cast<std::uint8_t>(out.palette.size()));
            if (added) {
                // The check comes before the push, so exactly `colours` distinct colours fit. The
                // next new one returns false with out partly filled.
                if (static_cast<int>(out.palette.size()) == colours) return false;
                out.palette.push_back(c);
            }
            indices[x] = it->second;
        }
    }
    return true;
}

struct LiqFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// Every pixel is passed fully opaque (alpha 255), since the image has no alpha here.
void Quantise(const TImageBuffer& image, int colours, IndexedImage& out) {
    std::vector<liq_color> rgba(out.indices.size());
    for (int y = 0; y < out.height; ++y) {
        const TRGB* row = image.RgbLine(y);
        liq_color* to = rgba.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) to[x] = liq_color{row[x].r, row[x].g, row[x].b, 255};
    }
    const auto fail = [] { throw DecodeError("Cannot reduce the number of colours"); };
    std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) fail();
    std::unique_ptr<liq_image, LiqFree> liq(liq_image_create_rgba(attr.get(), rgba.data(), out.width, out.height, 0));
    liq_result* raw = nullptr;
    if (!liq || liq_image_quantize(liq.get(), attr.get(), &raw) != LIQ_OK) fail();
    std::unique_ptr<liq_result, LiqFree> result(raw);
    // A level of 1.0 asks for full dithering in the remap.
    liq_set_dithering_level(result.get(), 1.0f);
    if (liq_write_remapped_image(result.get(), liq.get(), out.indices.data(), out.indices.size()) != LIQ_OK) fail();
    const liq_palette* palette = liq_get_palette(result.get());
    // The partial palette Exact may have left is dropped before the quantised one is stored.
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back(TRGB{palette->entries[i].b, palette->entries[i].g, palette->entries[i].r});
}

}  // namespace

IndexedImage ReduceColours(const TImageBuffer& image, int colours) {
    // Index bytes and the 2..256 limit bound the count.
    if (colours < 2 || colours > 256) throw DecodeError("Cannot reduce to " + std::to_string(colours) + " colours");
    IndexedImage out{image.Width(), image.Height(), {}, {}};
    out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    if (colours == 2) {
        out.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
        for (int y = 0; y < out.height; ++y) {
            const std::uint8_t* row = image.ScanLine(y);
            std::uint8_t* indices = out.indices.data() + static_cast<std::size_t>(y) * out.width;
            // Grey of 128 or more gives index 1, which is white.
            for (int x = 0; x < out.width; ++x) indices[x] = imageops::RGBToGray(PixelAt(image, row, x)) >= 128;
        }
        return out;
    }
    if (!Exact(image, colours, out)) Quantise(image, colours, out);
    return out;
}

}  // namespace output::codecs
