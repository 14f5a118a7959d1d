#include "output/codecs/palette_reduce.h"

#include <libimagequant.h>

#include <memory>
#include <unordered_map>

#include "output/codecs/codec_image.h"
#include "output/codecs/palette_remap.h"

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

// The pixels libimagequant chooses the palette from. Above a megapixel, every second pixel of
// every second row (shifted by one on alternate rows) gives the same palette in a quarter of
// the time.
struct Sample {
    const TImageBuffer* image;
    int step;
};

Sample SampleOf(const TImageBuffer& image) {
    const bool large = static_cast<std::int64_t>(image.Width()) * image.Height() >= (1 << 20);
    return {&image, large && image.Width() >= 2 && image.Height() >= 2 ? 2 : 1};
}

// libimagequant asks for rows as it needs them (from several threads), so no RGBA copy of
// the picture is held beside it.
void SampleRow(liq_color out[], int y, int width, void* user) {
    const Sample& sample = *static_cast<const Sample*>(user);
    thread_local std::vector<TRGB> row;
    row.resize(static_cast<std::size_t>(sample.image->Width()));
    RgbRow(*sample.image, y * sample.step, row.data());
    const int shift = y % sample.step;
    for (int x = 0; x < width; ++x) {
        const TRGB c = row[static_cast<std::size_t>(x * sample.step + shift)];
        out[x] = liq_color{c.r, c.g, c.b, 255};
    }
}

// libimagequant's fastest setting drops the lowest bit of each channel before it counts the
// colours: nothing to a photo, whose noise is larger, but it merges the steps of gradients and
// flat artwork, whose fewer colours a slower setting (one round of refinement) keeps in little
// time. The slower settings cost a photo many times as much for a few tenths of a decibel.
constexpr int kPhotoSpeed = 10;
constexpr int kFewColoursSpeed = 7;
constexpr std::size_t kFewColours = std::size_t{1} << 17;
// Floyd-Steinberg at half strength: gradients still dither smoothly, while flat areas take
// less of the noise full diffusion spreads (which also lowers the likeness to the source).
constexpr double kDitherStrength = 0.5;

// Whether the picture has more than `limit` distinct colours; stops counting there.
bool MoreColoursThan(const TImageBuffer& image, std::size_t limit) {
    std::vector<std::uint64_t> seen(std::size_t{1} << 18, 0);  // a bit for each 24-bit colour
    std::vector<TRGB> row(static_cast<std::size_t>(image.Width()));
    std::size_t count = 0;
    for (int y = 0; y < image.Height(); ++y) {
        RgbRow(image, y, row.data());
        for (const TRGB colour : row) {
            const std::uint32_t key = Key(colour);
            std::uint64_t& word = seen[key >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (key & 63);
            if (word & bit) continue;
            word |= bit;
            if (++count > limit) return true;
        }
    }
    return false;
}

std::vector<TRGB> ChoosePalette(const TImageBuffer& image, int colours) {
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK ||
        liq_set_speed(attr.get(), MoreColoursThan(image, kFewColours) ? kPhotoSpeed : kFewColoursSpeed) != LIQ_OK)
        throw DecodeError("Cannot reduce the colours");
    Sample sample = SampleOf(image);
    std::unique_ptr<liq_image, LiqDeleter> liqImage(liq_image_create_custom(
        attr.get(), SampleRow, &sample, image.Width() / sample.step, image.Height() / sample.step, 0));
    liq_result* rawResult = nullptr;
    if (!liqImage || liq_image_quantize(liqImage.get(), attr.get(), &rawResult) != LIQ_OK)
        throw DecodeError("Cannot reduce the colours");
    std::unique_ptr<liq_result, LiqDeleter> result(rawResult);
    const liq_palette* palette = liq_get_palette(result.get());
    std::vector<TRGB> out;
    for (unsigned i = 0; i < palette->count; ++i)
        out.push_back(TRGB{palette->entries[i].b, palette->entries[i].g, palette->entries[i].r});
    if (out.empty()) throw DecodeError("Cannot reduce the colours");
    return out;
}

PalettedImage Quantise(const TImageBuffer& image, int colours) {
    PalettedImage out{image.Width(), image.Height(), {}, ChoosePalette(image, colours)};
    out.indices = RemapDithered(image, out.palette, kDitherStrength);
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
