/*
 * Reads and writes PNG through libpng. Every libpng call that can fail sits in a small stage
 * function with its own setjmp, so the longjmp from ErrorFn lands in a frame that holds only C
 * data; the stage returns false and the caller throws DecodeError from the message left in
 * PngState. Reading sets transforms in ReadHeaderStage so that non-bilevel rows come out as 8-bit
 * blue-first pixels. It then reads rows in chunks of 64, or all at once when interlaced, and
 * splits alpha off when there is any. Writing chooses a layout with PlanFor and writes the chunks
 * before the image data through libpng into the sink. RowMaker builds each file row, PngImageData
 * filters and compresses the rows, and WholeFile frames the IDAT and IEND chunks itself.
 */
#include "output/codecs/png.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/exif.h"
#include "output/codecs/palette_reduce.h"
#include "output/codecs/png_deflate.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// libpng reports a fatal error through the error function, which must not return: it
// longjmps to the setjmp of the stage function that called libpng. The stage functions hold
// only C data; the message is kept for the DecodeError thrown on the C++ side.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The text of the last libpng error, cut to 255 characters; empty when there was none.
    char message[256] = {};
    bool ranDry = false;  // a read went past the end of the file
    // The file bytes being read and the read position in them.
    CByteSource source;
    // Collects the bytes libpng writes: the signature and the chunks before the image data.
    CByteSink sink;
};

// Never returns: it stores the text and longjmps to the setjmp of the running stage, which then
// returns false.
void ErrorFn(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings are dropped.
void WarningFn(png_structp, png_const_charp) {}

void ReadFn(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (SourceRead(state->source, data, length) != length) {
        // Set before png_error so that FailRead reports a truncated file instead of libpng's text.
        state->ranDry = true;
        png_error(png, "The file ends early");
    }
}

void WriteFn(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (!SinkWrite(state->sink, data, length)) png_error(png, "Not enough memory for the PNG data");
}

void FlushFn(png_structp) {}

[[noreturn]] void Fail(const PngState& state, const char* fallback) {
    throw DecodeError(state.message[0] ? state.message : fallback);
}

// libpng's reading failures in the user's words, its own text ("IDAT: CRC error") as detail.
[[noreturn]] void FailRead(const PngState& state) {
    // Checked first, because a short read also leaves a message behind.
    if (state.ranDry) throw DecodeError(CutShortText("PNG"));
    if (std::strcmp(state.message, "Not a PNG file") == 0) throw DecodeError("Not a PNG file");
    throw DecodeError(DamagedText("PNG", state.message));
}

// ---- reading ----

struct ReadGuard {
    PngState& s;
    // Frees libpng's structures on every exit from ReadPng, including the DecodeError thrown after
    // a failed stage.
    ~ReadGuard() {
        if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    }
};

struct Header {
    png_uint_32 width, height;
    int bitDepth, colourType, channels, passes;
    bool bilevel, alpha;
    png_size_t rowBytes;
    bool hasPhys;
    png_uint_32 physX, physY;
    int physUnit;
    png_bytep exif;  // the eXIf chunk, held by libpng's info struct
    png_uint_32 exifSize;
    png_bytep icc;  // the iCCP chunk's profile, likewise
    png_uint_32 iccSize;
};

bool ReadHeaderStage(PngState& s, Header& h) {
    // setjmp returns non-zero when ErrorFn jumps back here; every stage begins this way before its
    // first libpng call.
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, ReadFn);
    png_read_info(s.png, s.info);
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &h.width, &h.height, &h.bitDepth, &h.colourType, &interlace, nullptr, nullptr);
    h.channels = png_get_channels(s.png, s.info);
    const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk counts as alpha, because the expansion below turns it into an alpha channel.
    h.alpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    // Only 1-bit grey without tRNS is read untransformed, as packed bits straight into a pf1g
    // image.
    h.bilevel = h.colourType == PNG_COLOR_TYPE_GRAY && h.bitDepth == 1 && !trns;
    h.hasPhys = png_get_pHYs(s.png, s.info, &h.physX, &h.physY, &h.physUnit) != 0;
    // Cleared when the chunk is absent, so that ReadPng can test the pointer.
    if (png_get_eXIf_1(s.png, s.info, &h.exifSize, &h.exif) == 0) h.exif = nullptr;
    png_charp iccName = nullptr;
    int iccCompression = 0;
    if (png_get_iCCP(s.png, s.info, &iccName, &iccCompression, &h.icc, &h.iccSize) == 0) h.icc = nullptr;
    if (!h.bilevel) {
        // Expands palette, low-depth and tRNS data to 8-bit samples, scales 16 bits down to 8,
        // widens grey to RGB and stores blue first, so each row is 3 or 4 bytes per pixel in the
        // image's own order.
        png_set_expand(s.png);
        png_set_scale_16(s.png);
        png_set_gray_to_rgb(s.png);
        png_set_bgr(s.png);
    }
    // 7 for an Adam7 image and 1 otherwise; with this set, libpng undoes the interlacing itself.
    h.passes = png_set_interlace_handling(s.png);
    // Must follow the transforms, so that rowBytes is the size after them.
    png_read_update_info(s.png, s.info);
    h.rowBytes = png_get_rowbytes(s.png, s.info);
    return true;
}

bool ReadRowsStage(PngState& s, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_rows(s.png, rows, nullptr, count);
    return true;
}

bool ReadImageStage(PngState& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

// Reads the chunks after the image data, where libpng can still report an error.
bool ReadEndStage(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_end(s.png, nullptr);
    return true;
}

// ---- writing ----

enum class Layout { Bilevel, Grey, GreyAlpha, Palette, Rgb, Rgba };

struct Plan {
    Layout layout;
    int bitDepth;  // per sample in the file
};

// Transparency decides first: grey with alpha when the image is all grey and fewer than 3 samples
// are asked for, else RGBA, with 16 bits when BITSPERSAMPLE exceeds 8. Opaque images with 3 or
// more samples get RGB, 1 bit gives bilevel, and more than 8 bits gives 16-bit grey or an 8-bit
// palette, since a palette cannot be 16 bits. Otherwise 8 bits of grey stays grey, and the rest
// becomes a palette of 2, 4 or 8 bits; for example, 3 bits gives depth 4.
Plan PlanFor(const TImageBuffer& image, const TIOParams& p) {
    const bool sixteen = p.BITSPERSAMPLE > 8;
    const bool grey = AllGrey(image);
    if (HasTransparency(image)) {
        const bool greyAlpha = grey && p.SAMPLESPERPIXEL < 3;
        return {greyAlpha ? Layout::GreyAlpha : Layout::Rgba, sixteen ? 16 : 8};
    }
    if (p.SAMPLESPERPIXEL >= 3) return {Layout::Rgb, sixteen ? 16 : 8};
    if (p.BITSPERSAMPLE <= 1) return {Layout::Bilevel, 1};
    if (sixteen) return grey ? Plan{Layout::Grey, 16} : Plan{Layout::Palette, 8};
    if (p.BITSPERSAMPLE >= 8 && grey) return {Layout::Grey, 8};
    const int depth = p.BITSPERSAMPLE <= 2 ? 2 : (p.BITSPERSAMPLE <= 4 ? 4 : 8);
    return {Layout::Palette, depth};
}

int ColourType(Layout layout) {
    switch (layout) {
        case Layout::Bilevel:
        case Layout::Grey:
            return PNG_COLOR_TYPE_GRAY;
        case Layout::GreyAlpha:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case Layout::Palette:
            return PNG_COLOR_TYPE_PALETTE;
        case Layout::Rgb:
            return PNG_COLOR_TYPE_RGB;
        case Layout::Rgba:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    // Reached only for a value outside the enumeration.
    return PNG_COLOR_TYPE_RGB;
}

// Everything libpng needs before the rows, as plain data.
struct WriteSetup {
    png_uint_32 width, height;
    int bitDepth, colourType;
    bool interlaced;
    png_color palette[256];
    int paletteSize;
    png_color_16 background;
    // Left at 0 by the caller when no resolution is to be written.
    png_uint_32 physX, physY;
};

// The chunks before the image data. The rows are filtered and compressed here rather than
// by libpng (see png_deflate.h), and go out as IDAT chunks of our own.
bool WriteHeaderStage(PngState& s, const WriteSetup& w) {
    // Writes the signature and every chunk before the image data into the sink through WriteFn.
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_write_fn(s.png, &s, WriteFn, FlushFn);
    png_set_IHDR(s.png, s.info, w.width, w.height, w.bitDepth, w.colourType,
                 w.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (w.paletteSize > 0) png_set_PLTE(s.png, s.info, w.palette, w.paletteSize);
    // A bKGD chunk is always written: an index into the palette, or a colour or grey level scaled
    // to the bit depth.
    png_set_bKGD(s.png, s.info, &w.background);
    // The pHYs chunk is written only when both values are positive, in pixels per metre.
    if (w.physX > 0 && w.physY > 0) png_set_pHYs(s.png, s.info, w.physX, w.physY, PNG_RESOLUTION_METER);
    png_write_info(s.png, s.info);
    return true;
}

// Large chunks: libpng's own 8 KB ones cost 12 bytes each.
constexpr std::size_t kIdatChunkBytes = std::size_t{1} << 20;

// Writes the low 32 bits, most significant byte first: 0x01020304 goes out as 01 02 03 04.
void AppendBigEndian32(Bytes& out, std::size_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void AppendChunk(Bytes& file, const char* type, const std::uint8_t* data, std::size_t size) {
    AppendBigEndian32(file, size);
    // The CRC covers the type and the data but not the length, so the position of the type is
    // remembered.
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data, data + size);
    AppendBigEndian32(file, libdeflate_crc32(0, file.data() + typeAt, 4 + size));
}

// The whole file: the signature and header chunks libpng wrote, then the image data and the
// end chunk, framed here rather than by libpng, which would copy the data into the sink and
// that into the file, and check it with a slower CRC. png_write_end is not called: it insists
// on IDAT chunks written by libpng itself, and there are no chunks left to follow the data.
Bytes WholeFile(CByteSink& header, const Bytes& stream) {
    // A 2.5 MiB stream gives 3 IDAT chunks (1 MiB, 1 MiB and the rest); the 12 extra bytes per
    // chunk, plus one more set of 12 for IEND, are reserved up front. An empty stream gives no
    // IDAT chunk at all.
    Bytes file = SinkTake(header);
    const std::size_t chunks = (stream.size() + kIdatChunkBytes - 1) / kIdatChunkBytes;
    file.reserve(file.size() + stream.size() + 12 * (chunks + 1));
    for (std::size_t at = 0; at < stream.size(); at += kIdatChunkBytes)
        AppendChunk(file, "IDAT", stream.data() + at, std::min(kIdatChunkBytes, stream.size() - at));
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

struct WriteGuard {
    PngState& s;
    ~WriteGuard() {
        // Frees libpng's structures and the sink on every exit from WritePng, including a throw
        // after a failed stage.
        if (s.png) png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
        SinkFree(s.sink);
    }
};

// Fills one file row of the planned layout from image row y.
class RowMaker {
public:
    // Only references are kept, so the image, the plan and the indexed rows must outlive the
    // RowMaker.
    RowMaker(const TImageBuffer& image, const Plan& plan, const PalettedImage& indexed)
        : m_image(image), m_plan(plan), m_indexed(indexed) {}

    // The row in the file's sample order (red first): the image's own scan line when no
    // conversion is needed, else out.
    const std::uint8_t* Make(int y, std::uint8_t* out) const {
        const int width = m_image.Width();
        // Null when the image has no alpha plane; layouts with alpha then write 255.
        const std::uint8_t* alpha = m_image.HasAlphaChannel() ? m_image.AlphaChannel()->ScanLine(y) : nullptr;
        const bool sixteen = m_plan.bitDepth == 16;
        std::uint8_t* o = out;
        const auto put = [&](std::uint8_t v) {
            *o++ = v;
            // Writing the byte twice gives v × 257 as a big-endian 16-bit sample, for example 0x80
            // → 0x8080.
            if (sixteen) *o++ = v;  // v * 257, big-endian
        };
        switch (m_plan.layout) {
            case Layout::Bilevel:
                // A pf1g row already has the file's form: one bit per pixel, leftmost pixel in the
                // high bit, 1 meaning white. Other images are thresholded at grey level 128.
                if (m_image.PixelFormat() == TPixelFormat::pf1g) return m_image.ScanLine(y);
                std::memset(out, 0, static_cast<std::size_t>((width + 7) / 8));
                for (int x = 0; x < width; ++x)
                    if (imageops::RGBToGray(m_image.RgbLine(y)[x]) >= 128)
                        out[x >> 3] = static_cast<std::uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
                return out;
            case Layout::Palette: {
                const std::uint8_t* indices = m_indexed.Row(y);
                const int depth = m_plan.bitDepth;
                // 8-bit indices are used as they are; smaller depths are packed with the leftmost
                // pixel in the high bits. At depth 2, x = 5 lands in byte 1 at shift 4.
                if (depth == 8) return indices;
                std::memset(out, 0, static_cast<std::size_t>((width * depth + 7) / 8));
                const int perByte = 8 / depth;
                for (int x = 0; x < width; ++x)
                    out[x / perByte] =
                        static_cast<std::uint8_t>(out[x / perByte] | (indices[x] << (8 - depth * (x % perByte + 1))));
                return out;
            }
            case Layout::Rgb:
                // Only 8-bit RGB from a pf24RGB image gets this fast reorder to red first; every
                // other case goes through the general loop below.
                if (!sixteen && m_image.PixelFormat() == TPixelFormat::pf24RGB) {
                    const TRGB* pixels = m_image.RgbLine(y);
                    for (int x = 0; x < width; ++x, o += 3) {
                        o[0] = pixels[x].r;
                        o[1] = pixels[x].g;
                        o[2] = pixels[x].b;
                    }
                    return out;
                }
                [[fallthrough]];
            case Layout::Grey:
            case Layout::GreyAlpha:
            case Layout::Rgba:
                break;
        }
        for (int x = 0; x < width; ++x) {
            const TRGB c = Pixel(y, x);
            if (m_plan.layout == Layout::Grey || m_plan.layout == Layout::GreyAlpha) {
                // The grey layouts are chosen only when AllGrey held, and the green sample is
                // written as the grey value.
                put(c.g);
            } else {
                put(c.r);
                put(c.g);
                put(c.b);
            }
            if (m_plan.layout == Layout::GreyAlpha || m_plan.layout == Layout::Rgba) put(alpha ? alpha[x] : 255);
        }
        return out;
    }

private:
    // Widens a pf1g bit to black or white, so that every layout can be built from RGB.
    TRGB Pixel(int y, int x) const {
        if (m_image.PixelFormat() == TPixelFormat::pf1g) {
            const std::uint8_t v = ((m_image.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            return TRGB{v, v, v};
        }
        return m_image.RgbLine(y)[x];
    }

    const TImageBuffer& m_image;
    const Plan& m_plan;
    const PalettedImage& m_indexed;
};

// Rounds up to whole bytes: 10 pixels at 2 bits make 20 bits, so 3 bytes.
std::size_t RowBytes(std::size_t pixels, int pixelBits) {
    return (pixels * static_cast<std::size_t>(pixelBits) + 7) / 8;
}

// The seven passes of an interlaced image: first row and column, and the steps between them.
struct Pass {
    int x0, y0, dx, dy;
};
// Adam7 order, offsets and steps for each of the seven passes.
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Counts start, start + step, … below size. For size 10, start 4 and step 8 that gives (10 − 4 +
// 7) / 8 = 1 position; a size at or below start gives 0.
int PassSize(int size, int start, int step) { return size > start ? (size - start + step - 1) / step : 0; }

// The pass's pixels of a file row, packed as a row of its own.
void PassPixels(const std::uint8_t* row, int pixelBits, const Pass& pass, int count, std::uint8_t* out) {
    // Pixels of whole bytes are copied; smaller pixels are moved bit by bit, leftmost in the high
    // bits. At 2 bits with x0 4 and dx 8, k = 1 takes pixel 12, which is bit 24, byte 3 at shift
    // 6.
    if (pixelBits >= 8) {
        const std::size_t size = static_cast<std::size_t>(pixelBits / 8);
        for (int k = 0; k < count; ++k)
            std::memcpy(out + size * static_cast<std::size_t>(k),
                        row + size * static_cast<std::size_t>(pass.x0 + k * pass.dx), size);
        return;
    }
    std::memset(out, 0, RowBytes(static_cast<std::size_t>(count), pixelBits));
    const int mask = (1 << pixelBits) - 1;
    for (int k = 0; k < count; ++k) {
        const int from = (pass.x0 + k * pass.dx) * pixelBits, to = k * pixelBits;
        const int value = (row[from >> 3] >> (8 - pixelBits - (from & 7))) & mask;
        out[to >> 3] = static_cast<std::uint8_t>(out[to >> 3] | (value << (8 - pixelBits - (to & 7))));
    }
}

// Rows passed to libpng per read call; writing reports progress at the same interval.
constexpr int kRowsPerChunk = 64;

}  // namespace

DecodedImage ReadPng(ByteView file, const ProgressFn& progress) {
    PngState s;
    ReadGuard guard{s};
    s.source = CByteSource{file.data(), file.size(), 0};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, ErrorFn, WarningFn);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) throw DecodeError("Not enough memory to read the PNG file");
    // The program's own limit is checked below; lift libpng's smaller default.
    png_set_user_limits(s.png, 0x7fffffff, 0x7fffffff);

    Header h{};
    if (!ReadHeaderStage(s, h)) FailRead(s);
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    // Orientation 1 stands for an image with no EXIF chunk.
    const int orientation = h.exif ? ExifOrientation(ByteView(h.exif, h.exifSize)) : 1;
    NoteOrientation(orientation);
    // Both size checks run after the header is known and before anything is allocated.
    CheckDecodeSize(h.width, h.height);
    CheckDeflatedSize(h.width, h.height, file.size());

    DecodedImage result;
    result.info.bitsPerSample = h.bitDepth;
    result.info.samplesPerPixel = h.channels;
    result.info.orientation = orientation;
    if (h.icc) result.info.iccProfile.assign(h.icc, h.icc + h.iccSize);
    // Only metre units give a resolution; a pHYs chunk of unknown unit carries no more than an
    // aspect ratio and is ignored.
    if (h.hasPhys && h.physUnit == PNG_RESOLUTION_METER) {
        result.info.dpiX = PixelsPerMetreToDpi(h.physX);
        result.info.dpiY = PixelsPerMetreToDpi(h.physY);
    }
    TImageBuffer& image = result.image;
    image.Allocate(width, height, h.bilevel ? TPixelFormat::pf1g : TPixelFormat::pf24RGB);
    // The alpha plane is created before the rows are read, so that SplitBgra can fill it.
    if (h.alpha) image.GetAlphaChannel();
    const PagePrefetcher prefetch(image);

    if (h.passes > 1) {
        // Interlaced: libpng needs every row at once.
        std::vector<std::uint8_t> whole;
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        // With alpha, libpng writes 4-byte pixels into a separate buffer that is then split;
        // without alpha, the rows go straight into the image's scan lines.
        if (h.alpha) {
            whole.resize(h.rowBytes * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = whole.data() + h.rowBytes * y;
        } else {
            for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = image.ScanLine(y);
        }
        if (!ReadImageStage(s, rows.data())) FailRead(s);
        if (h.alpha)
            for (int y = 0; y < height; ++y)
                SplitBgra(rows[static_cast<std::size_t>(y)], image.RgbLine(y), image.GetAlphaChannel().ScanLine(y),
                          width);
        if (progress) progress(100);
    } else {
        // The staging buffer is needed only when alpha has to be split off.
        std::vector<std::uint8_t> chunk(h.alpha ? h.rowBytes * kRowsPerChunk : 0);
        png_bytep rows[kRowsPerChunk];
        for (int y = 0; y < height; y += kRowsPerChunk) {
            const int count = std::min(kRowsPerChunk, height - y);
            for (int i = 0; i < count; ++i) rows[i] = h.alpha ? chunk.data() + h.rowBytes * i : image.ScanLine(y + i);
            if (!ReadRowsStage(s, rows, static_cast<png_uint_32>(count))) FailRead(s);
            if (h.alpha)
                for (int i = 0; i < count; ++i)
                    SplitBgra(rows[i], image.RgbLine(y + i), image.GetAlphaChannel().ScanLine(y + i), width);
            // Percent of rows done: with height 100, the first chunk of 64 reports 64.
            if (progress) progress(static_cast<int>(static_cast<std::int64_t>(y + count) * 100 / height));
        }
    }
    if (!ReadEndStage(s)) FailRead(s);
    return result;
}

Bytes WritePng(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const Plan plan = PlanFor(image, params);
    PalettedImage indexed;
    // A palette of 2 to the bit depth colours: 4, 16 or 256.
    if (plan.layout == Layout::Palette) indexed = ReducePalette(image, 1 << plan.bitDepth);

    WriteSetup w{};
    w.width = static_cast<png_uint_32>(image.Width());
    w.height = static_cast<png_uint_32>(image.Height());
    w.bitDepth = plan.bitDepth;
    w.colourType = ColourType(plan.layout);
    w.interlaced = params.PNG_INTERLACED;
    const TRGB background = imageops::ColorToRGB(params.PNG_BACKGROUND);
    if (plan.layout == Layout::Palette) {
        w.paletteSize = static_cast<int>(indexed.palette.size());
        for (int i = 0; i < w.paletteSize; ++i) {
            const TRGB c = indexed.palette[static_cast<std::size_t>(i)];
            w.palette[i] = png_color{c.r, c.g, c.b};
        }
        // The background is the palette entry nearest to PNG_BACKGROUND.
        w.background.index = static_cast<png_byte>(NearestPaletteIndex(indexed.palette, background));
    } else {
        const int max = (1 << plan.bitDepth) - 1;
        // Rounds to the bit depth: at 1 bit, 200 gives (200 + 127) / 255 = 1; at 8 bits the value
        // is unchanged; at 16 bits, 255 gives 65535.
        const auto scale = [&](int v) { return static_cast<png_uint_16>((v * max + 127) / 255); };
        w.background.red = scale(background.r);
        w.background.green = scale(background.g);
        w.background.blue = scale(background.b);
        w.background.gray = scale(imageops::RGBToGray(background));
    }
    if (params.DPIX > 0 && params.DPIY > 0) {
        w.physX = DpiToPixelsPerMetre(params.DPIX);
        w.physY = DpiToPixelsPerMetre(params.DPIY);
    }

    PngState s;
    WriteGuard guard{s};
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, ErrorFn, WarningFn);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) throw DecodeError("Not enough memory to write the PNG file");
    // Reports libpng's own message when it left one, else the fallback text.
    if (!WriteHeaderStage(s, w)) Fail(s, "The PNG file cannot be written");

    const RowMaker maker(image, plan, indexed);
    const int width = image.Width();
    const int height = image.Height();
    const int samples = plan.layout == Layout::Rgba        ? 4
                        : plan.layout == Layout::Rgb       ? 3
                        : plan.layout == Layout::GreyAlpha ? 2
                                                           : 1;
    // Bits per pixel in the file, for example 4 × 16 = 64 for 16-bit RGBA.
    const int pixelBits = samples * plan.bitDepth;
    const std::size_t rowBytes = RowBytes(static_cast<std::size_t>(width), pixelBits);
    PngImageData data(params.PNG_FILTER, pixelBits / 8, plan.layout == Layout::Palette || plan.bitDepth < 8,
                      (rowBytes + 1) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> row(rowBytes), passRow(params.PNG_INTERLACED ? rowBytes : 0);
    // Filtering reports the first half; compressing, which takes about as long, the rest.
    std::int64_t done = 0, total = height;
    if (params.PNG_INTERLACED) {
        // Counts only the rows of passes that have at least one column, which are the rows
        // actually added below.
        total = 0;
        for (const Pass& pass : kAdam7)
            if (PassSize(width, pass.x0, pass.dx) > 0) total += PassSize(height, pass.y0, pass.dy);
    }
    const auto rowDone = [&] {
        // Every 64 rows filtering moves progress towards 50%: with 1000 rows, row 640 reports 32.
        if (progress && ++done % kRowsPerChunk == 0) progress(static_cast<int>(done * 50 / total));
    };
    if (!params.PNG_INTERLACED) {
        // Each pass starts with its own row size; an interlaced image starts a new pass for each
        // Adam7 step.
        data.BeginPass(rowBytes);
        for (int y = 0; y < height; ++y) {
            data.AddRow(maker.Make(y, row.data()));
            rowDone();
        }
    } else {
        for (const Pass& pass : kAdam7) {
            const int passWidth = PassSize(width, pass.x0, pass.dx);
            if (passWidth == 0 || PassSize(height, pass.y0, pass.dy) == 0) continue;
            data.BeginPass(RowBytes(static_cast<std::size_t>(passWidth), pixelBits));
            for (int y = pass.y0; y < height; y += pass.dy) {
                // The whole file row is built first, then the pass's columns are pulled out of it.
                PassPixels(maker.Make(y, row.data()), pixelBits, pass, passWidth, passRow.data());
                data.AddRow(passRow.data());
                rowDone();
            }
        }
    }
    // Compression produces the zlib stream, which WholeFile splits into IDAT chunks after libpng's
    // header chunks.
    Bytes file = WholeFile(s.sink, data.Compress(params.PNG_COMPRESSION));
    if (progress) progress(100);
    return file;
}

}  // namespace output::codecs
