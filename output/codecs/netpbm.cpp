/*
 * Decodes Netpbm P1 to P6 into a pf1g or pf24RGB buffer, and encodes a buffer as P4, P5 or P6. One
 * ByteReader holds the read position. TextScanner takes the header tokens and every plain-format
 * sample from it, while raw rasters are read from it directly, so all reads must follow the file's
 * order. Samples are rescaled to 0..255 through a table built from the maximum value. Bilevel rows
 * are inverted in both directions because the file and the buffer disagree about which bit means
 * white.
 */
#include "output/codecs/netpbm.h"

#include <string>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Header and plain-format tokens: whitespace and comments (from '#' to the end of the line) are skipped.
class TextScanner {
public:
    explicit TextScanner(ByteReader& reader) : m_r(reader) {}

    // A comment stops before its line ending, which the next pass of the loop then skips as
    // whitespace.
    void SkipSpace() {
        while (!m_r.AtEnd()) {
            const std::uint8_t c = Peek();
            if (c == '#') {
                while (!m_r.AtEnd() && Peek() != '\n' && Peek() != '\r') m_r.Skip(1);
            } else if (IsSpace(c)) {
                m_r.Skip(1);
            } else {
                return;
            }
        }
    }
    // A decimal number up to `limit`; throws on anything else.
    std::uint32_t Number(std::uint32_t limit, const char* what) {
        SkipSpace();
        if (m_r.AtEnd()) throw DecodeError(kTruncatedFile);
        if (Peek() < '0' || Peek() > '9') throw DecodeError(std::string("Invalid Netpbm ") + what);
        // Accumulates in 64 bits and tests after every digit, so an overlong number throws as soon
        // as it passes limit and never overflows: with limit 65535, "65536" throws on its last
        // digit.
        std::uint64_t value = 0;
        while (!m_r.AtEnd() && Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (m_r.U8() - '0');
            if (value > limit) throw DecodeError(std::string("Netpbm ") + what + " out of range");
        }
        return static_cast<std::uint32_t>(value);
    }
    // One plain PBM digit: '0' or '1', which need not be separated.
    bool Bit() {
        // Whitespace is skipped before each digit, so "0 1" and "01" both give two bits.
        SkipSpace();
        const std::uint8_t c = m_r.U8();
        if (c != '0' && c != '1') throw DecodeError("Invalid Netpbm bit");
        return c == '1';
    }

private:
    std::uint8_t Peek() const { return m_r.PeekU8(); }
    ByteReader& m_r;
};

}  // namespace

DecodedImage ReadNetpbm(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    if (r.U8() != 'P') throw DecodeError("Not a Netpbm file");
    const int kind = r.U8() - '0';
    if (kind < 1 || kind > 6) throw DecodeError("Unsupported Netpbm variant");
    TextScanner text(r);
    const std::uint32_t width = text.Number(0x7FFFFFFF, "width");
    const std::uint32_t height = text.Number(0x7FFFFFFF, "height");
    const bool bilevel = kind == 1 || kind == 4;
    const std::uint32_t maxValue = bilevel ? 1 : text.Number(65535, "maximum value");
    if (maxValue == 0) throw DecodeError("Invalid Netpbm maximum value 0");
    const bool raw = kind >= 4;
    if (raw) {
        // Exactly one whitespace character separates the header from the raster; a comment
        // may stand before it.
        if (r.PeekU8() == '#')
            while (r.PeekU8() != '\n' && r.PeekU8() != '\r') r.Skip(1);
        // Exactly one byte is consumed, not a run of whitespace, because the first raster byte may
        // itself have a whitespace value.
        if (!IsSpace(r.U8())) throw DecodeError("Invalid Netpbm header");
    }
    if (width == 0 || height == 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));

    const int samples = kind == 3 || kind == 6 ? 3 : 1;
    const int sampleBytes = maxValue > 255 ? 2 : 1;
    // Every sample needs at least one byte (raw) or one character (plain) before allocating.
    const std::uint64_t rowBytes =
        bilevel && raw ? (std::uint64_t{width} + 7) / 8 : std::uint64_t{width} * samples * (raw ? sampleBytes : 1);
    // Compared by division so width and height are never multiplied. A 1000-wide raw P6 with
    // maximum 255 needs 3000 bytes a row, so 100 rows need at least 300000 bytes left, and a
    // header promising more than the data holds fails before the buffer is allocated.
    if (rowBytes > r.Remaining() / height) throw DecodeError(kTruncatedFile);

    DecodedImage result{AllocateImage(width, height, bilevel ? TPixelFormat::pf1g : TPixelFormat::pf24RGB), {}};
    TImageBuffer& image = result.image;
    result.info.bitsPerSample = bilevel ? 1 : (sampleBytes == 2 ? 16 : 8);
    result.info.samplesPerPixel = samples;
    const int w = image.Width();

    // Scaled sample values for every possible stored value up to maxValue.
    std::vector<std::uint8_t> scale(bilevel ? 0 : maxValue + 1);
    // Rounded to the nearest of 0..255: with maximum 15, 1 gives (255 + 7) / 15 = 17 and 15 gives
    // 255. The table stays empty for bilevel images.
    for (std::uint32_t v = 0; v < scale.size(); ++v)
        scale[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maxValue / 2) / maxValue);
    auto sample = [&]() -> std::uint8_t {
        std::uint32_t v;
        if (!raw)
            v = text.Number(65535, "sample");
        else
            v = sampleBytes == 2 ? r.U16BE() : r.U8();
        // A stored value above maxValue is clamped to it, not rejected, which also keeps the table
        // index in range.
        return scale[std::min(v, maxValue)];
    };

    RowProgress report(progress, image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        if (bilevel) {
            // PBM stores 1 for black; the buffer's 1 is white.
            std::uint8_t* out = image.ScanLine(y);
            if (raw) {
                ByteView row = r.Take((w + 7) / 8);
                for (std::size_t i = 0; i < row.size(); ++i) out[i] = static_cast<std::uint8_t>(~row[i]);
                // Clears the padding bits the inversion set: for width 10, w % 8 is 2 and 0xFF00
                // >> 2 is 0x3FC0, whose low byte 0xC0 keeps only the two real pixels.
                if (w % 8) out[row.size() - 1] &= static_cast<std::uint8_t>(0xFF00 >> (w % 8));
            } else {
                // Only a '0' digit, PBM's white, sets a buffer bit.
                for (int x = 0; x < w; ++x)
                    if (!text.Bit()) SetBitAt(out, x);
            }
        } else {
            TRGB* out = image.RgbLine(y);
            for (int x = 0; x < w; ++x) {
                if (samples == 1) {
                    const std::uint8_t v = sample();
                    out[x] = TRGB{v, v, v};
                } else {
                    const std::uint8_t red = sample(), green = sample(), blue = sample();
                    // TRGB is brace-initialised blue first, so the file's red, green, blue order
                    // is reversed here.
                    out[x] = TRGB{blue, green, red};
                }
            }
        }
        report(y + 1);
    }
    return result;
}

Bytes WriteNetpbm(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    const bool bilevel =
        image.PixelFormat() == TPixelFormat::pf1g || (params.BITSPERSAMPLE == 1 && params.SAMPLESPERPIXEL == 1);
    const bool grey = !bilevel && params.BITSPERSAMPLE == 8 && params.SAMPLESPERPIXEL == 1;
    // A 16 × 1 request is not grey, so it becomes a 16-bit P6 rather than a P5.
    const bool wide = !bilevel && !grey && params.BITSPERSAMPLE == 16;

    std::string header = bilevel ? "P4 " : (grey ? "P5 " : "P6 ");
    header += std::to_string(width) + ' ' + std::to_string(height);
    if (!bilevel) header += wide ? " 65535" : " 255";
    header += '\n';

    Bytes file;
    // Six bytes a pixel for 16-bit P6 (three samples of two bytes). The size lets the whole file
    // be reserved once.
    const std::size_t rowBytes =
        bilevel ? (width + 7) / 8 : static_cast<std::size_t>(width) * (grey ? 1 : (wide ? 6 : 3));
    file.reserve(header.size() + rowBytes * height);
    PutText(file, header);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    for (int y = 0; y < height; ++y) {
        if (bilevel) {
            const std::size_t start = file.size();
            file.resize(start + rowBytes);
            BilevelRow(image, y, file.data() + start);
            // The same inversion and padding mask as in ReadNetpbm, so the padding bits are 0 in
            // the file.
            for (std::size_t i = 0; i < rowBytes; ++i) file[start + i] = static_cast<std::uint8_t>(~file[start + i]);
            if (width % 8) file[start + rowBytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        } else {
            RgbRow(image, y, rgb.data());
            for (const TRGB& c : rgb) {
                if (grey) {
                    PutU8(file, static_cast<unsigned>(imageops::RGBToGray(c)));
                } else {
                    for (std::uint8_t v : {c.r, c.g, c.b}) {
                        if (wide) PutU8(file, v);  // v × 257: the high and low bytes are both v
                        PutU8(file, v);
                    }
                }
            }
        }
        report(y + 1);
    }
    return file;
}

}  // namespace output::codecs
