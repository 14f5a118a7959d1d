/*
 * Reads and writes TGA files. ReadTga validates the header, reads any colour map, and checks that
 * the remaining bytes can hold the pixels. It then pulls rows through a PixelStream, whose
 * run-length packet state carries across rows, and turns each stored pixel into colour and alpha,
 * honouring the origin bits. WriteTga writes a header, an optional 24-bit palette and rows, raw or
 * run-length packed, followed by the 495-byte extension area and the footer that points at it.
 */
#include "output/codecs/tga.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/palette_reduce.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

struct Colour {
    TRGB rgb;
    std::uint8_t alpha;
};

// Scales 0–31 to 0–255 with rounding: 31 gives 255 and 16 gives 132.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }

// A stored pixel of 2, 3 or 4 bytes as colour and alpha; 16 bits are 5-5-5 with an attribute bit.
Colour ColourOf(const std::uint8_t* p, int bytes) {
    switch (bytes) {
        case 2: {
            // Two-byte pixels are little-endian. The low five bits fill TRGB's first field (blue),
            // and the top bit decides alpha.
            const unsigned v = p[0] | (p[1] << 8);
            return {TRGB{Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31)},
                    static_cast<std::uint8_t>(v & 0x8000 ? 255 : 0)};
        }
        case 3:
            return {TRGB{p[0], p[1], p[2]}, 255};
        default:
            return {TRGB{p[0], p[1], p[2]}, p[3]};
    }
}

// Yields rows of stored pixels; run-length packets may continue into the next row.
class PixelStream {
public:
    PixelStream(ByteReader& reader, bool rle, int pixelBytes) : m_r(reader), m_rle(rle), m_bytes(pixelBytes) {}
    void Next(std::uint8_t* row, int width) {
        if (!m_rle) {
            ByteView raw = m_r.Take(static_cast<std::size_t>(width) * m_bytes);
            std::copy(raw.begin(), raw.end(), row);
            return;
        }
        for (int x = 0; x < width;) {
            if (m_left == 0) {
                const std::uint8_t head = m_r.U8();
                // The low seven bits count 1 to 128 pixels, and the high bit marks a repeated
                // value rather than literal pixels.
                m_left = (head & 0x7F) + 1;
                m_run = head & 0x80;
                if (m_run) {
                    ByteView value = m_r.Take(m_bytes);
                    std::copy(value.begin(), value.end(), m_value);
                }
            }
            // A packet longer than the rest of the row keeps its remainder in m_left for the next
            // row.
            const int n = std::min(m_left, width - x);
            for (int i = 0; i < n; ++i, ++x) {
                if (m_run) {
                    std::copy_n(m_value, m_bytes, row + x * m_bytes);
                } else {
                    ByteView value = m_r.Take(m_bytes);
                    std::copy(value.begin(), value.end(), row + x * m_bytes);
                }
            }
            m_left -= n;
        }
    }

private:
    ByteReader& m_r;
    bool m_rle;
    int m_bytes;
    int m_left = 0;
    bool m_run = false;
    std::uint8_t m_value[4] = {};
};

}  // namespace

DecodedImage ReadTga(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    const int idLength = r.U8();
    const int mapType = r.U8();
    const int type = r.U8();
    const int mapFirst = r.U16LE();
    const int mapLength = r.U16LE();
    const int mapEntryBits = r.U8();
    // Four bytes of screen origin are skipped.
    r.Skip(4);  // origin on screen
    const int width = r.U16LE();
    const int height = r.U16LE();
    const int depth = r.U8();
    const int descriptor = r.U8();
    r.Skip(idLength);

    if (type == 0) throw DecodeError("The TGA file holds no image");
    // Clearing bit 8 (run-length) leaves 1 for mapped, 2 for true colour and 3 for grey, so types
    // 9–11 are their packed forms.
    const int base = type & ~8;
    if (type > 11 || base < 1 || base > 3) throw DecodeError("Unsupported TGA image type " + std::to_string(type));
    if (mapType > 1) throw DecodeError("Invalid TGA colour map type " + std::to_string(mapType));
    const bool mapped = base == 1, grey = base == 3;
    if (mapped && mapType != 1) throw DecodeError("A colour-mapped TGA file has no colour map");
    const bool depthOk = mapped ? (depth == 8 || depth == 16)
                         : grey ? (depth == 8 || depth == 16)
                                : (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (!depthOk) throw DecodeError("Unsupported TGA depth of " + std::to_string(depth) + " bits");

    std::vector<Colour> map;
    // A colour map is read, and so skipped over, even for an unmapped type. Its entries are kept
    // only for mapped images.
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            throw DecodeError("Unsupported TGA colour map entry of " + std::to_string(mapEntryBits) + " bits");
        const int entryBytes = (mapEntryBits + 7) / 8;
        ByteView stored = r.Take(static_cast<std::size_t>(mapLength) * entryBytes);
        if (mapped) {
            map.resize(mapLength);
            for (int i = 0; i < mapLength; ++i)
                map[i] = ColourOf(&stored[static_cast<std::size_t>(i) * entryBytes], entryBytes);
            // 15-bit entries carry no alpha bit, so they are made opaque.
            if (mapEntryBits == 15)
                for (Colour& c : map) c.alpha = 255;
        }
    }
    if (width == 0 || height == 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));

    const int pixelBytes = (depth + 7) / 8;
    const bool rle = type & 8;
    // A two-byte packet yields at most 128 one-byte pixels.
    const std::int64_t pixels = std::int64_t{width} * height;
    const std::int64_t available = static_cast<std::int64_t>(r.Remaining());
    // One byte of data can yield at most 64 pixels, since a 2-byte packet can give 128 pixels. For
    // raw data, every pixel's bytes must be present.
    if (rle ? pixels > available * 64 : pixels * pixelBytes > available) throw DecodeError(kTruncatedFile);

    // The low four descriptor bits count the alpha bits per pixel.
    const bool alphaBits = (descriptor & 15) != 0;
    const bool hasAlpha = (!mapped && !grey && (depth == 32 || (depth == 16 && alphaBits))) ||
                          (mapped && (mapEntryBits == 32 || (mapEntryBits == 16 && alphaBits))) ||
                          (grey && depth == 16);
    DecodedImage result{AllocateImage(width, height, TPixelFormat::pf24RGB), {}};
    TImageBuffer& image = result.image;
    // 15- and 16-bit colour is 5 bits per sample. 16-bit grey is an 8-bit grey byte plus an 8-bit
    // alpha byte.
    result.info.bitsPerSample = depth == 15 || depth == 16 ? (grey ? 8 : 5) : 8;
    result.info.samplesPerPixel = mapped || (grey && depth == 8) ? 1 : (hasAlpha ? (grey ? 2 : 4) : 3);
    TImageBuffer* alpha = hasAlpha ? &image.GetAlphaChannel() : nullptr;

    // Descriptor bit 5 means the first stored row is the top one, and bit 4 means each row is
    // stored right to left.
    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    PixelStream stream(r, rle, pixelBytes);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixelBytes);
    RowProgress report(progress, height);
    for (int stored = 0; stored < height; ++stored) {
        stream.Next(row.data(), width);
        const int y = topDown ? stored : height - 1 - stored;
        TRGB* out = image.RgbLine(y);
        std::uint8_t* outAlpha = alpha ? alpha->ScanLine(y) : nullptr;
        for (int i = 0; i < width; ++i) {
            const std::uint8_t* p = &row[static_cast<std::size_t>(i) * pixelBytes];
            Colour c;
            if (mapped) {
                const int index = (pixelBytes == 1 ? p[0] : p[0] | (p[1] << 8)) - mapFirst;
                // An index outside the map gives opaque black.
                c = index >= 0 && index < static_cast<int>(map.size()) ? map[index] : Colour{TRGB{0, 0, 0}, 255};
            } else if (grey) {
                c = {TRGB{p[0], p[0], p[0]}, pixelBytes == 2 ? p[1] : std::uint8_t{255}};
            } else {
                c = ColourOf(p, pixelBytes);
            }
            const int x = rightToLeft ? width - 1 - i : i;
            out[x] = c.rgb;
            if (outAlpha) outAlpha[x] = c.alpha;
        }
        report(stored + 1);
    }
    if (alpha) DropUselessAlpha(image);
    return result;
}

namespace {

// Run-length packets for one row of `bytes`-byte pixels.
void EncodeRow(const std::uint8_t* row, int width, int bytes, Bytes& out) {
    // Compares pixels a and b byte for byte.
    auto same = [&](int a, int b) { return std::equal(row + a * bytes, row + (a + 1) * bytes, row + b * bytes); };
    int i = 0;
    while (i < width) {
        int run = 1;
        while (i + run < width && run < 128 && same(i, i + run)) ++run;
        // Two or more equal pixels become one repeat packet, with a head of 0x80 | (count − 1)
        // followed by the value once.
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), row + i * bytes, row + (i + 1) * bytes);
            i += run;
            continue;
        }
        int j = i + 1;
        while (j < width && j - i < 128 && !(j + 1 < width && same(j, j + 1))) ++j;
        out.push_back(static_cast<std::uint8_t>(j - i - 1));
        out.insert(out.end(), row + i * bytes, row + j * bytes);
        i = j;
    }
}

constexpr std::size_t kExtensionSize = 495;

void PutExtensionArea(Bytes& file, const TIOParams& params, bool alpha) {
    const std::size_t start = file.size();
    PutU16LE(file, kExtensionSize);
    PutFixedText(file, "", 41);  // author
    for (int line = 0; line < 4; ++line) {
        const std::size_t from = static_cast<std::size_t>(line) * 80;
        // The descriptor text is cut into four lines of 80 characters, each in an 81-byte field.
        PutFixedText(
            file, from < params.TGA_DESCRIPTOR.size() ? std::string_view(params.TGA_DESCRIPTOR).substr(from, 80) : "",
            81);
    }
    file.insert(file.end(), 12, 0);  // date and time: unknown
    PutFixedText(file, "", 41);      // job
    file.insert(file.end(), 6, 0);   // job time
    PutFixedText(file, "Kelvane Photerra", 41);
    file.insert(file.end(), 3, 0);  // software version
    // The key colour is stored as blue, green, red, then a zero byte.
    const TRGB key = imageops::ColorToRGB(params.TGA_BACKGROUND);
    PutU8(file, key.b);
    PutU8(file, key.g);
    PutU8(file, key.r);
    PutU8(file, 0);
    file.insert(file.end(), 4 * 5, 0);  // aspect, gamma, colour correction, stamp and scan line offsets
    // Attribute type 3 marks the alpha as real; 0 means there is none.
    PutU8(file, alpha ? 3 : 0);
    // Pads the area to the exact length written in its first field.
    file.resize(start + kExtensionSize, 0);
}

}  // namespace

Bytes WriteTga(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    // The header stores each side as a 16-bit field.
    if (width > 65535 || height > 65535) throw DecodeError("TGA files hold at most 65535 × 65535 pixels");
    const int depth = RoundDepth(params.BITSPERSAMPLE, params.SAMPLESPERPIXEL, {1, 4, 8, 24, 32});
    const bool mapped = depth == 4 || depth == 8;
    const int pixelBytes = depth == 32 ? 4 : (depth == 24 ? 3 : 1);
    // 1 means mapped, 3 grey (used for 1-bit) and 2 true colour, plus 8 when run-length packed.
    const int type = (mapped ? 1 : (depth == 1 ? 3 : 2)) + (params.TGA_COMPRESSED ? 8 : 0);

    PalettedImage paletted;
    if (mapped) paletted = ReducePalette(image, 1 << depth);
    // The id length is a single byte, so the name is cut to 255 characters.
    const std::string_view name = std::string_view(params.TGA_IMAGENAME).substr(0, 255);

    Bytes file;
    PutU8(file, static_cast<unsigned>(name.size()));
    PutU8(file, mapped ? 1 : 0);
    PutU8(file, static_cast<unsigned>(type));
    PutU16LE(file, 0);
    PutU16LE(file, mapped ? static_cast<unsigned>(paletted.palette.size()) : 0);
    PutU8(file, mapped ? 24 : 0);
    PutU16LE(file, 0);
    PutU16LE(file, 0);
    PutU16LE(file, static_cast<unsigned>(width));
    PutU16LE(file, static_cast<unsigned>(height));
    // 4- and 1-bit images still store one byte per pixel, so the depth field reads 8.
    PutU8(file, static_cast<unsigned>(pixelBytes * 8));
    // Bit 5 puts the first row at the top, and 32-bit pixels declare 8 alpha bits.
    PutU8(file, 0x20 | (depth == 32 ? 8 : 0));  // top-left origin, alpha bits
    PutText(file, name);
    // Palette entries are 24-bit, stored blue, green, red.
    for (const TRGB& c : paletted.palette) file.insert(file.end(), {c.b, c.g, c.r});

    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixelBytes);
    std::vector<std::uint8_t> bits((width + 7) / 8);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    for (int y = 0; y < height; ++y) {
        if (mapped) {
            std::copy_n(paletted.Row(y), width, row.data());
        } else if (depth == 1) {
            BilevelRow(image, y, bits.data());
            // 1-bit pixels are written as grey bytes of 0 or 255.
            for (int x = 0; x < width; ++x) row[x] = BitAt(bits.data(), x) ? 255 : 0;
        } else {
            BgrRow(image, y, pixelBytes, rgb.data(), row.data());
        }
        if (params.TGA_COMPRESSED)
            EncodeRow(row.data(), width, pixelBytes, file);
        else
            file.insert(file.end(), row.begin(), row.end());
        report(y + 1);
    }

    const std::size_t extension = file.size();
    PutExtensionArea(file, params, depth == 32);
    // The footer gives the extension area's offset and a zero developer offset, then the signature
    // and its terminating zero byte.
    PutU32LE(file, static_cast<std::uint32_t>(extension));
    PutU32LE(file, 0);  // no developer area
    PutText(file, "TRUEVISION-XFILE.");
    PutU8(file, 0);
    return file;
}

}  // namespace output::codecs
