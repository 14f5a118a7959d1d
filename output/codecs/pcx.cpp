/*
 * Reads and writes PCX images. ReadPcx parses the fixed 128-byte header and checks that the bits
 * and planes layout is supported and that the remaining bytes can hold the raster. It then builds
 * a palette from the header's 16 entries or from the 256-entry block at the end of the file. After
 * that it unpacks one scan line per image row through RleLines and turns each line into packed
 * bilevel bits, RGB pixels or an alpha plane. WritePcx picks a depth from the parameters and
 * reduces the palette for 4 and 8 bits. It writes the header padded to 128 bytes, then every row
 * plane by plane, raw or through EncodeRle, and for 8 bits it appends the 256-colour palette.
 */
#include "output/codecs/pcx.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/palette_reduce.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

// The header always spans this many bytes: the reader seeks here before the raster and the writer
// pads its header up to it.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769;  // marker 0x0C and 256 RGB triples

// Unpacks the run-length stream one scan line at a time; a run may continue into the next line.
class RleLines {
public:
    // The reader is held by reference and moves forward as lines are taken; with rle false each
    // line is copied straight from the file.
    RleLines(ByteReader& reader, bool rle) : m_r(reader), m_rle(rle) {}
    // Fills exactly size bytes. m_pending and m_value survive between calls, so a run that is
    // longer than the rest of this line carries over into the next call.
    void Next(std::uint8_t* line, std::size_t size) {
        std::size_t i = 0;
        if (!m_rle) {
            ByteView raw = m_r.Take(size);
            std::copy(raw.begin(), raw.end(), line);
            return;
        }
        while (i < size) {
            if (m_pending == 0) {
                const std::uint8_t b = m_r.U8();
                // A byte whose top two bits are set carries a count in its low six bits and is
                // followed by the value; any other byte is a single literal. For example, 0xC5
                // 0x20 gives five bytes of 0x20. A count of 0 (byte 0xC0) leaves m_pending at 0,
                // so the loop simply reads the next byte.
                if (b >= 0xC0) {
                    m_pending = b & 0x3F;
                    m_value = m_r.U8();
                } else {
                    m_pending = 1;
                    m_value = b;
                }
                continue;
            }
            // Take as much of the run as fits in this line; the remainder stays pending for the
            // next line.
            const std::size_t n = std::min<std::size_t>(m_pending, size - i);
            std::fill_n(line + i, n, m_value);
            i += n;
            m_pending -= static_cast<unsigned>(n);
        }
    }

private:
    ByteReader& m_r;
    bool m_rle;
    // Bytes still owed by the current run.
    unsigned m_pending = 0;
    std::uint8_t m_value = 0;
};

}  // namespace

DecodedImage ReadPcx(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    // The first header byte must be 10; the remaining fields follow at fixed offsets.
    if (r.U8() != 10) throw DecodeError("Not a PCX file");
    const int version = r.U8();
    const int encoding = r.U8();
    const int bits = r.U8();
    const int xMin = r.U16LE(), yMin = r.U16LE(), xMax = r.U16LE(), yMax = r.U16LE();
    const int dpiX = r.U16LE(), dpiY = r.U16LE();
    // 16 colour triples of 3 bytes each, used by 1-bit multi-plane and 2- and 4-bit images.
    ByteView headerPalette = r.Take(48);
    r.Skip(1);
    const int planes = r.U8();
    const std::size_t bytesPerLine = r.U16LE();
    // The raster starts at byte 128, whatever lies between the last field read and that offset.
    r.Seek(kHeaderSize);

    // Encoding 0 means raw lines and 1 means run-length coded lines.
    if (encoding > 1) throw DecodeError("Unsupported PCX encoding " + std::to_string(encoding));
    const bool supported = (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1) ||
                           (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!supported)
        throw DecodeError("Unsupported PCX layout: " + std::to_string(bits) + " bits × " + std::to_string(planes) +
                          " planes");
    // The window corners are inclusive and computed in 64 bits: xMin 0 and xMax 9 give width 10,
    // and xMax below xMin gives a width of 0 or less, which is refused.
    const std::int64_t width = std::int64_t{xMax} - xMin + 1, height = std::int64_t{yMax} - yMin + 1;
    if (width <= 0 || height <= 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    // Each plane's line must hold width × bits bits; for example, width 10 at 4 bits needs at
    // least 5 bytes.
    if (bytesPerLine < static_cast<std::size_t>((width * bits + 7) / 8))
        throw DecodeError("Invalid PCX line length " + std::to_string(bytesPerLine));

    const std::size_t lineSize = bytesPerLine * planes;
    // A run of two bytes yields at most 63 bytes: a file too short for the raster cannot hold it.
    const std::int64_t needed = static_cast<std::int64_t>(lineSize) * height;
    const std::int64_t available = static_cast<std::int64_t>(r.Remaining());
    // For example, with 1000 bytes left a coded raster may need at most 32000 bytes and a raw one
    // at most 1000.
    if (needed > (encoding ? available * 32 : available)) throw DecodeError(kTruncatedFile);

    // All 256 entries exist so that any index from an 8-bit line can be looked up; the first 16
    // come from the header, with the file's red, green and blue bytes given to TRGB in reverse
    // order.
    std::vector<TRGB> palette(256);
    for (int i = 0; i < 16; ++i)
        palette[i] = TRGB{headerPalette[3 * i + 2], headerPalette[3 * i + 1], headerPalette[3 * i]};
    // The trailing palette is used only from version 5 on, when the file is long enough for the
    // header plus 769 bytes and the marker 0x0C sits 769 bytes before the end. Otherwise index i
    // becomes the grey (i, i, i).
    if (bits == 8 && planes == 1) {
        const bool endPalette = version >= 5 && bytes.size() >= kHeaderSize + kEndPaletteSize &&
                                bytes[bytes.size() - kEndPaletteSize] == 0x0C;
        for (int i = 0; i < 256; ++i) {
            if (endPalette) {
                // The 768 colour bytes follow the marker and end the file.
                const std::uint8_t* p = &bytes[bytes.size() - 768 + 3 * i];
                palette[i] = TRGB{p[2], p[1], p[0]};
            } else {
                palette[i] =
                    TRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
            }
        }
    }

    // Only a single 1-bit plane stays as packed bits; 1-bit images with 2 to 4 planes go through
    // the palette path into RGB.
    const bool bilevel = bits == 1 && planes == 1;
    DecodedImage result{AllocateImage(width, height, bilevel ? TPixelFormat::pf1g : TPixelFormat::pf24RGB), {}};
    TImageBuffer& image = result.image;
    result.info.bitsPerSample = bits;
    result.info.samplesPerPixel = bits == 8 && planes > 1 ? planes : 1;
    result.info.dpiX = dpiX;
    result.info.dpiY = dpiY;
    // With 8 bits and 4 planes, the fourth plane is taken as alpha.
    TImageBuffer* alpha = bits == 8 && planes == 4 ? &image.GetAlphaChannel() : nullptr;

    RleLines lines(r, encoding == 1);
    std::vector<std::uint8_t> line(lineSize);
    RowProgress report(progress, image.Height());
    const int w = image.Width();
    for (int y = 0; y < image.Height(); ++y) {
        lines.Next(line.data(), lineSize);
        if (bilevel) {
            std::copy_n(line.data(), (w + 7) / 8, image.ScanLine(y));
            // Clears the padding bits past the width in the last byte. For example, w = 10 gives
            // 0xFF00 >> 2 = 0x3FC0, which as a byte is 0xC0 and keeps the two leftmost pixels.
            if (w % 8) image.ScanLine(y)[(w + 7) / 8 - 1] &= static_cast<std::uint8_t>(0xFF00 >> (w % 8));
        } else if (bits == 8 && planes >= 3) {
            TRGB* out = image.RgbLine(y);
            const std::uint8_t* red = line.data();
            // Within a line the planes follow one another: red at 0, green at bytesPerLine and
            // blue at 2 × bytesPerLine.
            for (int x = 0; x < w; ++x) out[x] = TRGB{red[x + 2 * bytesPerLine], red[x + bytesPerLine], red[x]};
            if (alpha) std::copy_n(red + 3 * bytesPerLine, w, alpha->ScanLine(y));
        } else {
            TRGB* out = image.RgbLine(y);
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < w; ++x) {
                unsigned index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((line[p * bytesPerLine + x / perByte] >> (8 - bits * (x % perByte + 1))) & mask) << p;
                out[x] = palette[index];
            }
        }
        report(y + 1);
    }
    if (alpha) DropUselessAlpha(image);
    return result;
}

namespace {

// Runs of up to 63 equal bytes become a count byte 0xC0 | run followed by the value. A single byte
// below 0xC0 goes out alone. A single byte of 0xC0 or above still needs a count of 1 (0xC1 0xC8
// for 0xC8), otherwise the reader would take it as a count. Runs stop at size, so they never cross
// a plane.
void EncodeRle(const std::uint8_t* data, std::size_t size, Bytes& out) {
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = 1;
        while (i + run < size && run < 63 && data[i + run] == data[i]) ++run;
        if (run > 1 || data[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(data[i]);
        i += run;
    }
}

}  // namespace

Bytes WritePcx(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    // The header stores width − 1 and height − 1 in 16 bits, so 65536 maps to 65535 and still
    // fits.
    if (width > 65536 || height > 65536) throw DecodeError("PCX files hold at most 65536 × 65536 pixels");
    const int depth = RoundDepth(params.BITSPERSAMPLE, params.SAMPLESPERPIXEL, {1, 4, 8, 24});
    // 8 and 24 use 8 bits per plane and everything else uses 1 bit; 24 uses 3 planes, 4 uses four
    // 1-bit planes, and the rest use one plane.
    const int bits = depth == 8 || depth == 24 ? 8 : 1;
    const int planes = depth == 24 ? 3 : (depth == 4 ? 4 : 1);
    const bool rle = params.PCX_COMPRESSION == TRunLength::RLE;
    // Bytes per plane line, rounded up to an even count: width 10 at 1 bit gives 2, and width 17
    // at 8 bits gives 136 bits, so 18 bytes.
    const std::size_t bytesPerLine = (static_cast<std::size_t>(width) * bits + 15) / 16 * 2;

    PalettedImage paletted;
    // Only the 4- and 8-bit depths are paletted, with at most 16 or 256 colours.
    if (depth == 4 || depth == 8) paletted = ReducePalette(image, 1 << depth);

    Bytes file;
    PutU8(file, 10);
    // Version 5, which the reader requires before it looks for the trailing palette.
    PutU8(file, 5);
    PutU8(file, rle ? 1 : 0);
    PutU8(file, static_cast<unsigned>(bits));
    PutU16LE(file, 0);
    PutU16LE(file, 0);
    // The window runs from 0,0 to width − 1, height − 1, so the reader's inclusive arithmetic
    // gives back width and height.
    PutU16LE(file, static_cast<unsigned>(width - 1));
    PutU16LE(file, static_cast<unsigned>(height - 1));
    PutU16LE(file, static_cast<unsigned>(std::clamp(params.DPIX, 0, 65535)));
    PutU16LE(file, static_cast<unsigned>(std::clamp(params.DPIY, 0, 65535)));
    // The header palette is black at 0 and white at 1 for depth 1, the reduced palette for depth
    // 4, and black otherwise.
    for (int i = 0; i < 16; ++i) {
        TRGB c = depth == 1 ? (i == 1 ? TRGB{255, 255, 255} : TRGB{0, 0, 0}) : TRGB{0, 0, 0};
        if (depth == 4 && i < static_cast<int>(paletted.palette.size())) c = paletted.palette[i];
        PutU8(file, c.r);
        PutU8(file, c.g);
        PutU8(file, c.b);
    }
    PutU8(file, 0);
    PutU8(file, static_cast<unsigned>(planes));
    PutU16LE(file, static_cast<unsigned>(bytesPerLine));
    PutU16LE(file, 1);
    // Zero padding up to the fixed header size.
    file.resize(kHeaderSize, 0);

    std::vector<std::uint8_t> line(bytesPerLine * planes);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    for (int y = 0; y < height; ++y) {
        // Cleared for every row, because SetBitAt only sets bits and the bytes past the width must
        // be zero.
        std::fill(line.begin(), line.end(), 0);
        if (depth == 1) {
            BilevelRow(image, y, line.data());
        } else if (depth == 4) {
            const std::uint8_t* indices = paletted.Row(y);
            // Each 4-bit index is spread over four 1-bit planes, bit p into plane p, the inverse
            // of the reader's index |= … << p.
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < 4; ++p)
                    if ((indices[x] >> p) & 1) SetBitAt(line.data() + p * bytesPerLine, x);
        } else if (depth == 8) {
            std::copy_n(paletted.Row(y), width, line.data());
        } else {
            RgbRow(image, y, rgb.data());
            for (int x = 0; x < width; ++x) {
                line[x] = rgb[x].r;
                line[bytesPerLine + x] = rgb[x].g;
                line[2 * bytesPerLine + x] = rgb[x].b;
            }
        }
        for (int p = 0; p < planes; ++p) {
            const std::uint8_t* plane = line.data() + p * bytesPerLine;
            if (rle)
                EncodeRle(plane, bytesPerLine, file);
            else
                file.insert(file.end(), plane, plane + bytesPerLine);
        }
        report(y + 1);
    }
    // The reader finds this block by its 0x0C marker 769 bytes before the end; palette entries the
    // reduction did not fill are written as black.
    if (depth == 8) {
        PutU8(file, 0x0C);
        for (int i = 0; i < 256; ++i) {
            const TRGB c = i < static_cast<int>(paletted.palette.size()) ? paletted.palette[i] : TRGB{0, 0, 0};
            PutU8(file, c.r);
            PutU8(file, c.g);
            PutU8(file, c.b);
        }
    }
    return file;
}

}  // namespace output::codecs
