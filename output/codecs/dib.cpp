/*
 * Decodes a device-independent bitmap, in a BMP file or in an icon. ReadHeader parses and checks
 * the OS/2 or Windows info header, ReadPalette reads the colour table, and DecodeDib checks that
 * the raster is all there, allocates the picture and fills it row by row through PixelRows, or
 * through DecodeRle for run-length data. Rows are stored bottom-up unless the stored height is
 * negative. A 1-bit black-and-white file becomes a 1-bit grey picture, and anything else becomes
 * 24-bit RGB, with alpha from bit-field pixels or, for an icon, from the AND mask after its colour
 * rows.
 */
#include "output/codecs/dib.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

// The header's compression field; for an OS/2 header, 3 and 4 stand for other codings, which
// ReadHeader refuses.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6
};

struct DibHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    // For an icon, half the stored height, since the stored count also covers the AND mask.
    std::int64_t height = 0;  // colour rows only, always positive
    bool topDown = false;
    int planes = 1;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    double dpiX = 0;
    double dpiY = 0;
    // Filled from the header, from the masks after a 40-byte header, or with defaults when none
    // are given.
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    bool os2 = false;
    // 3 bytes for the 12-byte OS/2 header, 4 for every other.
    int paletteEntrySize = 4;
    // Moves past the masks when they follow a 40-byte header.
    std::size_t paletteStart = 0;
};

bool IsWindowsHeaderSize(std::uint32_t size) {
    // 40 is the plain Windows header, 52 and 56 add the colour and alpha masks, 108 and 124 are
    // the later forms, and anything larger is read as the 124-byte one.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124 || size > 124;
}

// One channel of a bit-field pixel: value = (pixel & mask) >> shift, scaled from 0..max to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    // Example: mask 0x7C00 gives shift 10 and max 31.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (max == 0) return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        // Rounded to the nearest step: with max 31, value 31 gives (7905 + 15) / 31 = 255 and
        // value 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
};

DibHeader ReadHeader(ByteView data, std::size_t headerPos, DibKind kind) {
    ByteReader r(data, headerPos);
    DibHeader h;
    h.size = r.U32LE();
    // The 12-byte OS/2 header holds 16-bit fields and has no compression, resolution or masks.
    if (h.size == 12) {
        h.os2 = true;
        h.paletteEntrySize = 3;
        h.width = r.U16LE();
        h.height = r.U16LE();
        h.planes = r.U16LE();
        h.bitCount = r.U16LE();
    } else if (h.size >= 16 && (h.size <= 64 || IsWindowsHeaderSize(h.size))) {
        h.os2 = !IsWindowsHeaderSize(h.size);
        // Fields past the header's own size keep their zero defaults (short OS/2 v2 headers).
        ByteReader fields(r.Take(h.size - 4));
        // Offsets count from the header's start, size field included, hence the minus 4; in a
        // 16-byte header, only width, height, planes and bits are read, and compression reads as
        // 0.
        auto field = [&](std::size_t offset) -> std::uint32_t {
            if (offset + 4 > h.size) return 0;
            fields.Seek(offset - 4);
            return fields.U32LE();
        };
        h.width = static_cast<std::int32_t>(field(4));
        // Read as signed: a negative height marks rows stored top-down.
        const std::int64_t height = static_cast<std::int32_t>(field(8));
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        const std::uint32_t planesAndBits = field(12);
        h.planes = planesAndBits & 0xFFFF;
        h.bitCount = planesAndBits >> 16;
        h.compression = field(16);
        // The header gives pixels per metre; 2835 times 0.0254 is 72 dpi.
        h.dpiX = static_cast<std::int32_t>(field(24)) * 0.0254;
        h.dpiY = static_cast<std::int32_t>(field(28)) * 0.0254;
        h.coloursUsed = field(32);
        if (!h.os2 && h.size >= 52)
            for (int i = 0; i < 3; ++i) h.masks[i] = field(40 + 4 * i);
        if (!h.os2 && h.size >= 56) h.masks[3] = field(52);
    } else {
        throw DecodeError("Unsupported bitmap header size " + std::to_string(h.size));
    }
    h.paletteStart = headerPos + h.size;
    // An icon's stored height covers colour rows and mask rows, so an odd height loses its last
    // row.
    if (kind == DibKind::Icon) h.height /= 2;

    if (h.planes != 1) throw DecodeError("Invalid bitmap: " + std::to_string(h.planes) + " planes");
    switch (h.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            throw DecodeError("Unsupported bitmap depth of " + std::to_string(h.bitCount) + " bits");
    }
    // Checked before the switch, where 3 and 4 would be read as bit fields and JPEG.
    if (h.os2 && h.compression == 3) throw DecodeError("Huffman-coded OS/2 bitmaps are not supported");
    if (h.os2 && h.compression == 4) throw DecodeError("RLE24-coded OS/2 bitmaps are not supported");
    switch (h.compression) {
        case kRgb:
            break;
        case kRle8:
        case kRle4:
            // RLE8 needs 8-bit pixels and RLE4 4-bit ones.
            if (h.bitCount != (h.compression == kRle8 ? 8 : 4))
                throw DecodeError("Run-length coding does not match the bitmap depth");
            if (h.topDown) throw DecodeError("A top-down bitmap cannot be run-length coded");
            break;
        case kBitfields:
        case kAlphaBitfields:
            if (h.bitCount != 16 && h.bitCount != 32) throw DecodeError("Bit fields need a 16- or 32-bit bitmap");
            // After a 40-byte header the masks are stored outside it, so the palette starts 12 or
            // 16 bytes later.
            if (h.size == 40) {
                // Masks follow a v3 header and come before the palette.
                ByteReader masks(data, h.paletteStart);
                const int count = h.compression == kAlphaBitfields ? 4 : 3;
                for (int i = 0; i < count; ++i) h.masks[i] = masks.U32LE();
                h.paletteStart += 4 * count;
            }
            break;
        case kJpeg:
            throw DecodeError("Bitmaps holding a JPEG image are not supported");
        case kPng:
            throw DecodeError("Bitmaps holding a PNG image are not supported");
        default:
            throw DecodeError("Unsupported bitmap compression " + std::to_string(h.compression));
    }
    // With no masks given, 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8, with the top byte as
    // alpha only in icons.
    if (h.compression == kRgb || (h.masks[0] == 0 && h.masks[1] == 0 && h.masks[2] == 0)) {
        if (h.bitCount == 16) h.masks = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.bitCount == 32) h.masks = {0xFF0000, 0xFF00, 0xFF, kind == DibKind::Icon ? 0xFF000000u : 0u};
    }
    // Also catches an icon whose halved height is 0.
    if (h.width <= 0 || h.height <= 0)
        throw DecodeError("Invalid image size " + std::to_string(h.width) + " x " + std::to_string(h.height));
    return h;
}

std::vector<TRGB> ReadPalette(ByteView data, const DibHeader& h, std::size_t pixelOffset) {
    if (h.bitCount > 8) return {};
    // Example: 8 bits gives 256 entries unless the header names fewer in coloursUsed.
    std::size_t count = std::size_t{1} << h.bitCount;
    if (h.coloursUsed != 0 && h.coloursUsed < count) count = h.coloursUsed;
    // A palette cannot run into the pixel rows; some writers state more entries than they store.
    if (pixelOffset > h.paletteStart) count = std::min(count, (pixelOffset - h.paletteStart) / h.paletteEntrySize);
    ByteReader r(data, h.paletteStart);
    std::vector<TRGB> palette(count);
    for (TRGB& entry : palette) {
        ByteView bgr = r.Take(h.paletteEntrySize);
        // Stored order is blue, green, red, and TRGB takes its components in that order, as the
        // bit-field case below also shows.
        entry = TRGB{bgr[0], bgr[1], bgr[2]};
    }
    return palette;
}

class PixelRows {
public:
    PixelRows(const DibHeader& h, const std::vector<TRGB>& palette)
        : m_h(h), m_palette(palette), m_red(h.masks[0]), m_green(h.masks[1]), m_blue(h.masks[2]), m_alpha(h.masks[3]) {}

    // An index past the palette's end reads as black.
    TRGB Colour(unsigned index) const { return index < m_palette.size() ? m_palette[index] : TRGB{0, 0, 0}; }

    // Decodes one stored row into colours (and alpha when the pixels carry it).
    void Decode(const std::uint8_t* in, TRGB* out, std::uint8_t* alpha) const {
        const int width = static_cast<int>(m_h.width);
        switch (m_h.bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const int bits = m_h.bitCount;
                const int perByte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel sits in the high bits: with 4 bits, x = 0 shifts by 4 and
                    // x = 1 by 0.
                    const int shift = 8 - bits * (x % perByte + 1);
                    out[x] = Colour((in[x / perByte] >> shift) & mask);
                }
                break;
            }
            case 24:
                for (int x = 0; x < width; ++x) out[x] = TRGB{in[3 * x], in[3 * x + 1], in[3 * x + 2]};
                break;
            default: {
                const bool wide = m_h.bitCount == 32;
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = in + x * (wide ? 4 : 2);
                    // The top byte goes through uint32 so that a value of 128 or more is not
                    // shifted into an int's sign bit.
                    const std::uint32_t v = wide ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24))
                                                 : static_cast<std::uint32_t>(p[0] | (p[1] << 8));
                    out[x] = TRGB{m_blue(v), m_green(v), m_red(v)};
                    if (alpha) alpha[x] = m_alpha(v);
                }
            }
        }
    }
    // Palette pixels and 24-bit pixels never carry alpha; 16- and 32-bit ones do when the alpha
    // mask is set.
    bool HasAlpha() const { return m_h.bitCount >= 16 && m_h.masks[3] != 0; }

private:
    const DibHeader& m_h;
    const std::vector<TRGB>& m_palette;
    Channel m_red, m_green, m_blue, m_alpha;
};

bool IsBlackAndWhite(const std::vector<TRGB>& palette, bool& inverted) {
    const TRGB black{0, 0, 0}, white{255, 255, 255};
    if (palette.size() != 2) return false;
    // A palette of white then black is the inverse of the 1-bit grey layout, so its bytes are
    // inverted when copied.
    inverted = palette[0] == white && palette[1] == black;
    return inverted || (palette[0] == black && palette[1] == white);
}

// Run-length coded rows; truncated data or runs past the edges are clipped, never an error,
// so a cut file shows what it holds. Pixels no run reaches keep palette colour 0.
void DecodeRle(ByteReader& r, const DibHeader& h, const PixelRows& pixels, TImageBuffer& image, RowProgress& progress) {
    const std::int64_t width = h.width, height = h.height;
    const TRGB background = pixels.Colour(0);
    // Fills with palette colour 0 first, since delta and end codes may skip pixels.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) image.RgbLine(y)[x] = background;
    const bool four = h.compression == kRle4;
    std::int64_t x = 0, row = 0;  // row counts from the bottom
    auto put = [&](unsigned index) {
        // row counts from the bottom, so row 0 lands on the picture's last line; pixels past the
        // right edge still advance x but are dropped.
        if (x < width && row < height) image.RgbLine(static_cast<int>(height - 1 - row))[x] = pixels.Colour(index);
        ++x;
    };
    while (row < height && r.Remaining() >= 2) {
        const unsigned count = r.U8();
        const unsigned value = r.U8();
        if (count > 0) {
            // Each encoded run repeats value; in RLE4 it alternates the high nibble and the low
            // nibble, so count 3 and value 0x12 give 1, 2, 1.
            for (unsigned i = 0; i < count && x < width; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of row
            x = 0;
            progress(static_cast<int>(++row));
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (r.Remaining() < 2) break;
            // A delta moves right by the first byte and up by the second, since rows count from
            // the bottom.
            x += r.U8();
            row += r.U8();
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            // Example: 5 pixels of RLE4 need 3 bytes and are stored as 4; 3 pixels of RLE8 are
            // stored as 4 bytes too.
            const std::size_t stored = (bytes + 1) & ~std::size_t{1};
            const std::size_t available = std::min(stored, r.Remaining());
            ByteView run = r.Take(available);
            for (unsigned i = 0; i < value && x < width; ++i) {
                const std::size_t at = four ? i / 2 : i;
                if (at >= run.size()) break;
                put(four ? (i % 2 ? run[at] & 15 : run[at] >> 4) : run[at]);
            }
        }
    }
    // Reports every row as done, since the rows can end early.
    progress(static_cast<int>(height));  // the end-of-bitmap code or a cut file ends the rows early
}

}  // namespace

DecodedImage DecodeDib(ByteView data, std::size_t headerPos, std::size_t pixelOffset, DibKind kind,
                       const ProgressFn& progress) {
    const DibHeader h = ReadHeader(data, headerPos, kind);
    // Icons pass 0, so their palette is not bounded by a pixel offset.
    const std::vector<TRGB> palette = ReadPalette(data, h, kind == DibKind::File ? pixelOffset : 0);
    const std::size_t paletteEnd = h.paletteStart + palette.size() * h.paletteEntrySize;
    // An icon's pixels follow its palette directly, and so do a file's whose stated offset points
    // back into the header.
    if (kind == DibKind::Icon || pixelOffset < h.paletteStart) pixelOffset = paletteEnd;
    if (pixelOffset > data.size()) throw DecodeError(kTruncatedFile);

    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // Rows are padded to 4 bytes: 10 pixels of 1 bit give 4 bytes, and 3 pixels of 24 bits give
    // 12.
    const std::int64_t rowSize = (h.width * h.bitCount + 31) / 32 * 4;
    // The last row's bytes without padding: 2 bytes for 10 pixels of 1 bit, 9 for 3 pixels of 24
    // bits.
    const std::int64_t lastRow = (h.width * h.bitCount + 7) / 8;
    if (!rle) {
        // The whole raster must be present (the last row may lack its padding) before any
        // allocation, so a tiny file cannot claim a huge image.
        const std::int64_t available = static_cast<std::int64_t>(data.size() - pixelOffset);
        // With a 12-byte row and a 9-byte last row, 2 rows need 21 bytes. The second test is
        // needed because a short buffer makes the first quotient round towards 0 and pass for a
        // 1-row image.
        if ((available - lastRow) / rowSize < h.height - 1 || available < lastRow) throw DecodeError(kTruncatedFile);
    }

    const PixelRows pixels(h, palette);
    bool inverted = false;
    // Only an uncompressed 1-bit file with a pure black and white palette stays 1-bit; icons and
    // any other palette expand to RGB.
    const bool bilevel = kind == DibKind::File && h.bitCount == 1 && !rle && IsBlackAndWhite(palette, inverted);
    DecodedImage result{AllocateImage(h.width, h.height, bilevel ? TPixelFormat::pf1g : TPixelFormat::pf24RGB), {}};
    TImageBuffer& image = result.image;
    const int width = image.Width(), height = image.Height();
    result.info.bitsPerSample = h.bitCount <= 8 ? h.bitCount : 8;
    // A palette picture reports its stored depth as one sample; 16- and 32-bit pixels report 8
    // bits a sample.
    result.info.samplesPerPixel = h.bitCount <= 8 ? 1 : (pixels.HasAlpha() ? 4 : 3);
    result.info.dpiX = h.dpiX;
    result.info.dpiY = h.dpiY;

    RowProgress report(progress, height);
    ByteReader r(data, pixelOffset);
    if (rle) {
        DecodeRle(r, h, pixels, image, report);
        return result;
    }
    TImageBuffer* alpha = pixels.HasAlpha() ? &image.GetAlphaChannel() : nullptr;
    for (int stored = 0; stored < height; ++stored) {
        // Bottom-up rows fill the picture from its last line.
        const int y = h.topDown ? stored : height - 1 - stored;
        const std::uint8_t* in = data.data() + pixelOffset + static_cast<std::size_t>(stored) * rowSize;
        if (bilevel) {
            std::uint8_t* out = image.ScanLine(y);
            const int bytes = (width + 7) / 8;
            for (int i = 0; i < bytes; ++i) out[i] = inverted ? static_cast<std::uint8_t>(~in[i]) : in[i];
            // Clears the bits past the width in the last byte: with width 10, 0xFF00 >> 2 is
            // 0x3FC0, whose low byte 0xC0 keeps 2 bits.
            if (width % 8) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        } else {
            pixels.Decode(in, image.RgbLine(y), alpha ? alpha->ScanLine(y) : nullptr);
        }
        report(stored + 1);
    }
    if (alpha) DropUselessAlpha(image);

    // The AND mask is used only when no alpha plane is left after the colour rows.
    if (kind == DibKind::Icon && !image.HasAlphaChannel()) {
        // The AND mask: 1 = transparent. A missing or cut mask leaves the icon opaque.
        const std::int64_t maskRow = (h.width + 31) / 32 * 4;
        const std::size_t maskStart = pixelOffset + static_cast<std::size_t>(rowSize * h.height);
        // Counts whole rows by division, so a huge height cannot overflow a product.
        if (maskStart <= data.size() && (data.size() - maskStart) / maskRow >= static_cast<std::size_t>(h.height)) {
            TImageBuffer& plane = image.GetAlphaChannel();
            for (int stored = 0; stored < height; ++stored) {
                const std::uint8_t* in = data.data() + maskStart + static_cast<std::size_t>(stored) * maskRow;
                // Mask rows are always taken bottom-up, whatever the colour rows' order.
                std::uint8_t* out = plane.ScanLine(height - 1 - stored);
                for (int x = 0; x < width; ++x) out[x] = BitAt(in, x) ? 0 : 255;
            }
            DropUselessAlpha(image);
        }
    }
    return result;
}

}  // namespace output::codecs
