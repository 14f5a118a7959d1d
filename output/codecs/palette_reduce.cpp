#include "output/codecs/palette_reduce.h"

#include <libimagequant.h>

#include <memory>
#include <unordered_map>

#include "output/codecs/codec_image.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

PalettedImage Threshold(const TImageBuffer& image) {
    PalettedImage out{image.Width(), image.Height(), {}, {TRGB{0, 0, 0}, TRGB{255, 255, 255}}};
    out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    std::vector<std::uint8_t> bits((out.width + 7) / 8);
    for (int y = 0; y < out.height; ++y) {
        BilevelRow(image, y, bits.data());
        std::uint8_t* row = out.indices.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) row[x] = BitAt(bits.data(), x);
    }
    return out;
}

std::uint32_t Key(TRGB c) { return c.r | (c.g << 8) | (c.b << 16); }

// The exact palette when the image has few enough colours; false otherwise.
bool ExactPalette(const TImageBuffer& image, int colours, PalettedImage& out) {
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    out = PalettedImage{image.Width(), image.Height(), {}, {}};
    out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    std::vector<TRGB> row(out.width);
    for (int y = 0; y < out.height; ++y) {
        RgbRow(image, y, row.data());
        std::uint8_t* indices = out.indices.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            auto [it, added] = seen.try_emplace(Key(row[x]), static_cast<std::uint8_t>(out.palette.size()));
            if (added) {
                if (static_cast<int>(out.palette.size()) == colours) return false;
                out.palette.push_back(row[x]);
            }
            indices[x] = it->second;
        }
    }
    return true;
}

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// libimagequant asks for rows as it needs them (from several threads), so no RGBA copy of
// the whole picture is held beside it.
void RgbaRow(liq_color out[], int y, int width, void* user) {
    thread_local std::vector<TRGB> row;
    row.resize(static_cast<std::size_t>(width));
    RgbRow(*static_cast<const TImageBuffer*>(user), y, row.data());
    for (int x = 0; x < width; ++x) out[x] = liq_color{row[x].r, row[x].g, row[x].b, 255};
}

PalettedImage Quantise(const TImageBuffer& image, int colours) {
    const int width = image.Width();
    const int height = image.Height();
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) throw DecodeError("Cannot reduce the colours");
    std::unique_ptr<liq_image, LiqDeleter> liqImage(
        liq_image_create_custom(attr.get(), RgbaRow, const_cast<TImageBuffer*>(&image), width, height, 0));
    liq_result* rawResult = nullptr;
    if (!liqImage || liq_image_quantize(liqImage.get(), attr.get(), &rawResult) != LIQ_OK)
        throw DecodeError("Cannot reduce the colours");
    std::unique_ptr<liq_result, LiqDeleter> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);

    PalettedImage out{width, height, {}, {}};
    out.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (liq_write_remapped_image(result.get(), liqImage.get(), out.indices.data(), out.indices.size()) != LIQ_OK)
        throw DecodeError("Cannot reduce the colours");
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back(TRGB{palette->entries[i].b, palette->entries[i].g, palette->entries[i].r});
    return out;
}

}  // namespace

PalettedImage ReducePalette(const TImageBuffer& source, int colours) {
    if (colours < 2 || colours > 256) throw DecodeError("Cannot reduce to " + std::to_string(colours) + " colours");
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    if (colours == 2 || image.PixelFormat() == TPixelFormat::pf1g) return Threshold(image);
    {
        PalettedImage exact;
        if (ExactPalette(image, colours, exact)) return exact;
    }  // its indices go before the quantiser takes its memory
    return Quantise(image, colours);
}

int NearestPaletteIndex(std::span<const TRGB> palette, TRGB colour) {
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - colour.r, dg = palette[i].g - colour.g, db = palette[i].b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) bestDistance = distance, best = static_cast<int>(i);
    }
    return best;
}

}  // namespace output::codecs
