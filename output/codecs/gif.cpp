/*
 * Reads the first image of a GIF into a 24-bit RGB buffer, and writes a buffer as a single-image
 * GIF, both through giflib working on in-memory sources and sinks. Reading walks the records up to
 * the first image descriptor, keeping the transparent index of any graphics control extension met
 * on the way. When giflib refuses a minimum code size of 9 to 11, WideLzwDecoder takes over the
 * pixel data. The frame is placed on the logical screen, with an alpha plane when it has a
 * transparent index or leaves part of the screen uncovered. Writing builds a transparency mask,
 * reduces the colours, adds one entry for transparent pixels and emits rows in stored order.
 */
#include "output/codecs/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/palette_reduce.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// giflib reports errors by return codes; nothing here jumps.

int ReadFunc(GifFileType* gif, GifByteType* bytes, int length) {
    // A short count from SourceRead is how giflib sees the end of the data.
    return static_cast<int>(
        SourceRead(*static_cast<CByteSource*>(gif->UserData), bytes, static_cast<std::size_t>(length)));
}

int WriteFunc(GifFileType* gif, const GifByteType* bytes, int length) {
    // A failed sink write reports 0 bytes written.
    return SinkWrite(*static_cast<CByteSink*>(gif->UserData), bytes, static_cast<std::size_t>(length)) ? length : 0;
}

std::string ErrorText(int code) {
    const char* text = GifErrorString(code);
    // A null result is replaced by a generic message.
    return text ? text : "The GIF data cannot be decoded";
}

// giflib's reading failures in the user's words. Reads come from memory, so a failed read is
// the end of the file.
std::string ReadErrorText(int code) {
    switch (code) {
        case D_GIF_ERR_READ_FAILED:
            return CutShortText("GIF");
        case D_GIF_ERR_NOT_GIF_FILE:
            return "Not a GIF file";
        case D_GIF_ERR_NOT_ENOUGH_MEM:
            return "Not enough memory to read the GIF file";
        case D_GIF_ERR_EOF_TOO_SOON:
            return DamagedText("GIF", "LZW data ends early");
        case D_GIF_ERR_IMAGE_DEFECT:  // also its data blocks ending before the end code
            return DamagedText("GIF", "invalid or incomplete LZW data");
        case D_GIF_ERR_DATA_TOO_BIG:
            return DamagedText("GIF", "more pixels than the image holds");
        case D_GIF_ERR_WRONG_RECORD:
            return DamagedText("GIF", "unknown block type");
        case D_GIF_ERR_NO_COLOR_MAP:
            return DamagedText("GIF", "no colour table");
        default:
            return DamagedText("GIF");
    }
}

// giflib decodes LZW data only up to a minimum code size of 8 (its pixels are bytes), yet the
// format allows up to 11, and some encoders use 11 whatever the picture: twelve-bit codes from
// the start. Such data is decoded here; a colour index it holds must still fit a byte.
class WideLzwDecoder {
public:
    // `at`: the first sub-block after the minimum code size byte.
    WideLzwDecoder(ByteView file, std::size_t at, int minCodeSize)
        : m_file(file), m_at(at), m_minSize(minCodeSize), m_clear(1 << minCodeSize) {
        // A string holds at most one pixel per table entry, so this reserve covers any single
        // expansion.
        m_pending.reserve(kTableSize);
        // Codes below 256 are their own first pixel; table entries get theirs as they are added.
        for (int i = 0; i < 256; ++i) m_first[i] = static_cast<std::uint8_t>(i);
        Reset();
    }

    // Expand pushes a string last pixel first, so popping from the back yields pixels in order,
    // and a string may run across rows.
    void Line(std::uint8_t* out, int width) {
        for (int x = 0; x < width; ++x) {
            if (m_pending.empty()) Expand();
            out[x] = m_pending.back();
            m_pending.pop_back();
        }
    }

private:
    static constexpr int kTableSize = 4096;

    // After a clear, codes are minSize + 1 bits wide and new entries start after the clear and end
    // codes. For example, with minimum size 11 the clear code is 2048, the end code 2049, the
    // first entry 2050, and codes are 12 bits wide.
    void Reset() {
        m_size = m_minSize + 1;
        m_next = m_clear + 2;
        m_previous = -1;
    }

    // The next code; -1 once the data's sub-blocks have ended.
    int Code() {
        // Bits are taken least significant first across sub-blocks. Each sub-block starts with its
        // length byte, and a zero length ends the data.
        while (m_bitCount < m_size) {
            if (m_blockLeft == 0) {
                if (m_ended) return -1;
                if (m_at >= m_file.size()) throw DecodeError(CutShortText("GIF"));
                m_blockLeft = m_file[m_at++];
                if (m_blockLeft == 0) {
                    m_ended = true;
                    return -1;
                }
            }
            if (m_at >= m_file.size()) throw DecodeError(CutShortText("GIF"));
            m_bits |= static_cast<std::uint32_t>(m_file[m_at++]) << m_bitCount;
            m_bitCount += 8;
            --m_blockLeft;
        }
        // The accumulator holds at most 11 + 8 = 19 bits, so 32 bits suffice.
        const int code = static_cast<int>(m_bits & ((1u << m_size) - 1));
        m_bits >>= m_size;
        m_bitCount -= m_size;
        return code;
    }

    std::uint8_t Literal(int code) const {
        // A minimum size above 8 allows literals beyond 255, but output pixels are bytes, so such
        // a literal is refused.
        if (code > 255) throw DecodeError(DamagedText("GIF", "a colour index beyond 255"));
        return static_cast<std::uint8_t>(code);
    }

    // Puts the pixels of the next string on the pending stack, last pixel first.
    void Expand() {
        int code = Code();
        // A run of clear codes simply resets again each time.
        while (code == m_clear) {
            Reset();
            code = Code();
        }
        // Line only asks for pixels that are still needed, so an end code or the end of the
        // sub-blocks here means the data is short.
        if (code < 0 || code == m_clear + 1) throw DecodeError(DamagedText("GIF", "LZW data ends early"));
        // The first code after a clear must be a literal and adds no table entry.
        if (m_previous < 0) {
            if (code > m_clear) throw DecodeError(DamagedText("GIF", "invalid LZW code"));
            m_pending.push_back(Literal(code));
            m_previous = code;
            return;
        }
        // Only the next free code may be missing from the table; once the table is full, no such
        // code is allowed.
        if (code > m_next || (code == m_next && m_next == kTableSize))
            throw DecodeError(DamagedText("GIF", "invalid LZW code"));
        // A full table stays as it is until a clear code: the deferred clear.
        if (m_next < kTableSize) {
            // The new entry is the previous string plus the first pixel of the current one. When
            // code == m_next, that current string is the entry being built, so its first pixel is
            // the previous string's.
            const std::uint8_t first = FirstOf(code == m_next ? m_previous : code);
            m_prefix[m_next] = static_cast<std::uint16_t>(m_previous);
            m_suffix[m_next] = first;
            m_first[m_next] = FirstOf(m_previous);
            // The width grows when the next free code reaches 2^size, capped at 12 bits; for
            // example, 9-bit codes become 10-bit once entry 512 is next.
            if (++m_next == (1 << m_size) && m_size < 12) ++m_size;
        }
        int c = code;
        // The loop follows prefix links down to a literal, pushing each suffix, so the string
        // comes out last pixel first.
        for (; c > m_clear; c = m_prefix[c]) m_pending.push_back(m_suffix[c]);
        m_pending.push_back(Literal(c));
        m_previous = code;
    }

    std::uint8_t FirstOf(int code) const { return code < m_clear ? Literal(code) : m_first[code]; }

    ByteView m_file;
    std::size_t m_at;
    int m_blockLeft = 0;
    bool m_ended = false;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    const int m_minSize, m_clear;
    int m_size = 0, m_next = 0, m_previous = -1;
    std::uint16_t m_prefix[kTableSize] = {};
    std::uint8_t m_suffix[kTableSize] = {};
    std::uint8_t m_first[kTableSize] = {};  // first pixel of each code's string
    std::vector<std::uint8_t> m_pending;
};

// The minimum code size byte of the image whose descriptor starts at `at` (after its ','),
// when the file holds the descriptor and its local colour table.
std::optional<std::size_t> CodeSizeAt(ByteView file, std::size_t at) {
    // The descriptor after ',' is 9 bytes, with the flags byte at offset 8.
    if (at + 9 >= file.size()) return std::nullopt;
    const std::uint8_t flags = file[at + 8];
    // A local table holds 2^(n+1) three-byte colours; for example, low flag bits of 7 give 3 << 8
    // = 768 bytes.
    const std::size_t table = (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0;
    // Using >= also requires the code size byte itself to lie inside the file.
    if (at + 9 + table >= file.size()) return std::nullopt;
    return at + 9 + table;
}

struct DecoderClose {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

struct EncoderClose {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

// Rows of an interlaced image in the order the file stores them.
template <typename Visit>
void ForEachStoredRow(int height, bool interlaced, Visit visit) {
    if (!interlaced) {
        for (int y = 0; y < height; ++y) visit(y);
        return;
    }
    // An interlaced image stores every 8th row from 0, then every 8th from 4, every 4th from 2,
    // and every 2nd from 1.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) visit(y);
}

}  // namespace

DecodedImage ReadGif(ByteView file, const ProgressFn& progress) {
    // The source tracks how far giflib has read, which lets the descriptor position be recorded
    // below.
    CByteSource source{file.data(), file.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, DecoderClose> gif(DGifOpen(&source, ReadFunc, &error));
    if (!gif) throw DecodeError(ReadErrorText(error));

    int transparent = NO_TRANSPARENT_COLOR;
    std::optional<WideLzwDecoder> wide;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) throw DecodeError(ReadErrorText(gif->Error));
        // Reaching the trailer before any image descriptor leaves nothing to decode.
        if (type == TERMINATE_RECORD_TYPE) throw DecodeError("The GIF file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) throw DecodeError(ReadErrorText(gif->Error));
            // block[0] is the sub-block length, and a graphics control block needs 4 bytes. A
            // later extension overrides an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks are consumed so the next record type is read from the right
            // place.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) throw DecodeError(ReadErrorText(gif->Error));
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        // This is where giflib starts reading the descriptor (just after the ','), which
        // CodeSizeAt needs to find the code size byte.
        const std::size_t descriptor = source.position;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            // A code size above 8 is refused once the whole descriptor is read; other
            // failures stop elsewhere.
            const std::optional<std::size_t> codeSize = CodeSizeAt(file, descriptor);
            // The fallback applies only when giflib stopped right after the code size byte and
            // that byte is above 8; any other failure keeps giflib's own error.
            if (!codeSize || source.position != *codeSize + 1 || file[*codeSize] <= 8)
                throw DecodeError(ReadErrorText(gif->Error));
            // Codes are at most 12 bits wide, so a minimum size above 11 cannot be decoded.
            if (file[*codeSize] > 11)
                throw DecodeError(DamagedText("GIF", "LZW code size " + std::to_string(file[*codeSize])));
            wide.emplace(file, *codeSize + 1, file[*codeSize]);
        }
        break;
    }

    const GifImageDesc& frame = gif->Image;
    const std::int64_t left = frame.Left, top = frame.Top, frameWidth = frame.Width, frameHeight = frame.Height;
    CheckDecodeSize(frameWidth, frameHeight);
    // The canvas grows to hold a frame that reaches past the logical screen; a 100-wide screen
    // with a frame at left 50, width 80 gives 130.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, left + frameWidth);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, top + frameHeight);
    CheckDecodeSize(width, height);

    // A local colour table takes precedence over the global one.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    std::vector<TRGB> palette(256, TRGB{0, 0, 0});
    if (map) {
        // Entries beyond the table stay black; at most 256 entries are copied, which covers every
        // byte index.
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            palette[static_cast<std::size_t>(i)] = TRGB{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red};
    } else {  // no colour table at all: a grey ramp rather than a refusal
        for (int i = 0; i < 256; ++i)
            palette[static_cast<std::size_t>(i)] =
                TRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    }

    DecodedImage result;
    // This is the table's bit depth, or 8 when the grey ramp was used.
    result.info.bitsPerSample = map ? map->BitsPerPixel : 8;
    result.info.samplesPerPixel = 1;
    TImageBuffer& image = result.image;
    image.Allocate(static_cast<int>(width), static_cast<int>(height), TPixelFormat::pf24RGB);
    const bool covers = left == 0 && top == 0 && frameWidth == width && frameHeight == height;
    // Alpha is needed both for a transparent index and for screen areas the frame leaves
    // uncovered.
    const bool hasAlpha = !covers || transparent != NO_TRANSPARENT_COLOR;
    if (hasAlpha) {
        TImageBuffer& plane = image.GetAlphaChannel();
        if (!covers) {
            const TRGB background =
                gif->SColorMap ? palette[static_cast<std::size_t>(gif->SBackGroundColor & 255)] : TRGB{};
            for (int y = 0; y < image.Height(); ++y) {
                std::fill_n(image.RgbLine(y), image.Width(), background);
                std::fill_n(plane.ScanLine(y), image.Width(), std::uint8_t{0});
            }
        }
    }

    std::vector<GifPixelType> line(static_cast<std::size_t>(frameWidth));
    int done = 0;
    const auto readRow = [&](int row) {
        if (wide)
            wide->Line(line.data(), static_cast<int>(frameWidth));
        else if (DGifGetLine(gif.get(), line.data(), static_cast<int>(frameWidth)) == GIF_ERROR)
            throw DecodeError(ReadErrorText(gif->Error));
        // row counts frame rows as the file stores them; adding the frame's top places it on the
        // canvas.
        const int y = static_cast<int>(top) + row;
        TRGB* out = image.RgbLine(y) + left;
        std::uint8_t* a = hasAlpha ? image.GetAlphaChannel().ScanLine(y) + left : nullptr;
        for (int x = 0; x < frameWidth; ++x) {
            out[x] = palette[line[static_cast<std::size_t>(x)]];
            // When transparent is NO_TRANSPARENT_COLOR, no pixel byte equals it, so every pixel is
            // opaque.
            if (a) a[x] = line[static_cast<std::size_t>(x)] == transparent ? 0 : 255;
        }
        // Progress is reported every 64 rows; 128 of 512 rows gives 25.
        if (progress && ++done % 64 == 0) progress(static_cast<int>(done * 100 / frameHeight));
    };
    ForEachStoredRow(static_cast<int>(frameHeight), frame.Interlace, readRow);
    if (progress) progress(100);
    return result;
}

Bytes WriteGif(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width();
    const int height = image.Height();
    const int left = params.GIF_XPOS, top = params.GIF_YPOS;
    // Screen and frame sizes are stored as 16-bit values, so the size plus the offset must fit.
    if (left < 0 || top < 0 || static_cast<std::int64_t>(width) + left > 65535 ||
        static_cast<std::int64_t>(height) + top > 65535)
        throw DecodeError("A GIF image is at most 65535 pixels wide and high");

    // Which pixels are written transparent. The mask of the whole picture is made only once a
    // row has such a pixel: most pictures have none, and the quantiser needs the memory.
    std::vector<std::uint8_t> clear;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width));
    const TRGB key = imageops::ColorToRGB(params.GIF_TRANSPCOLOR);
    const TImageBuffer* alphaPlane = image.AlphaChannel();
    for (int y = 0; y < height; ++y) {
        std::fill(mask.begin(), mask.end(), 0);
        if (alphaPlane)
            for (int x = 0; x < width; ++x) mask[x] = alphaPlane->ScanLine(y)[x] < 128;
        if (params.GIF_TRANSPARENT && image.PixelFormat() == TPixelFormat::pf24RGB)
            for (int x = 0; x < width; ++x) mask[x] |= image.RgbLine(y)[x] == key;
        else if (params.GIF_TRANSPARENT) {
            // For other pixel formats only the bit is examined: a white key matches set bits and a
            // black key matches clear bits; any other key matches nothing.
            const bool white = key.r == 255 && key.g == 255 && key.b == 255, black = key == TRGB{};
            for (int x = 0; x < width; ++x) {
                const bool bit = BitAt(image.ScanLine(y), x);
                mask[x] |= (bit && white) || (!bit && black);
            }
        }
        // No full mask exists until the first transparent pixel, so rows before it stay zero once
        // the mask is allocated.
        if (clear.empty() && std::find(mask.begin(), mask.end(), 1) == mask.end()) continue;
        if (clear.empty()) clear.assign(static_cast<std::size_t>(width) * height, 0);
        std::copy(mask.begin(), mask.end(), clear.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    const bool anyClear = !clear.empty();

    // A 2-colour file with transparency needs a third entry: it gets a 4-entry table.
    int bits = std::clamp(params.BITSPERSAMPLE, 1, 8);
    // A 2-entry table leaves no room for the extra entry, so 1 bit becomes 2.
    if (anyClear && bits == 1) bits = 2;
    // One slot is kept free for transparency; with 8 bits this allows 255 image colours.
    PalettedImage indexed = ReducePalette(image, (1 << bits) - (anyClear ? 1 : 0));
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (anyClear) {
        // The transparent entry goes right after the reduced colours and takes the key colour.
        transparentIndex = static_cast<int>(indexed.palette.size());
        indexed.palette.push_back(key);
        for (std::size_t i = 0; i < clear.size(); ++i)
            if (clear[i]) indexed.indices[i] = static_cast<std::uint8_t>(transparentIndex);
    }
    // The background is one of the image's colours, never the transparent entry.
    const int background =
        NearestPaletteIndex(std::span(indexed.palette)
                                .first(anyClear ? static_cast<std::size_t>(transparentIndex) : indexed.palette.size()),
                            imageops::ColorToRGB(params.GIF_BACKGROUND));

    // The table always has 2^bits entries, and unused ones are black.
    std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < indexed.palette.size(); ++i)
        colours[i] = GifColorType{indexed.palette[i].r, indexed.palette[i].g, indexed.palette[i].b};
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(1 << bits, colours.data()),
                                                                   GifFreeMapObject);
    if (!map) throw DecodeError("Not enough memory to write the GIF file");

    CByteSink sink;
    const SinkFreer freeSink{sink};
    int error = 0;
    std::unique_ptr<GifFileType, EncoderClose> gif(EGifOpen(&sink, WriteFunc, &error));
    if (!gif) throw DecodeError(ErrorText(error));
    // true requests a GIF89a header, which the graphics control extension needs.
    EGifSetGifVersion(gif.get(), true);
    const auto check = [&](int status) {
        if (status == GIF_ERROR) throw DecodeError(ErrorText(gif->Error));
    };
    // The logical screen extends to cover the frame's offset.
    check(EGifPutScreenDesc(gif.get(), width + left, height + top, bits, background, map.get()));
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    // The delay is kept within 16 bits, the range of the stored delay field.
    control.DelayTime = std::clamp(params.GIF_DELAYTIME, 0, 65535);
    control.TransparentColor = transparentIndex;
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    // The control extension is written even when there is no transparent index.
    check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, block));
    check(EGifPutImageDesc(gif.get(), left, top, width, height, params.GIF_INTERLACED, nullptr));
    int done = 0;
    ForEachStoredRow(height, params.GIF_INTERLACED, [&](int y) {
        // Rows are fetched by number, so interlacing only changes the order they are passed in.
        check(EGifPutLine(gif.get(), const_cast<GifPixelType*>(indexed.Row(y)), width));
        if (progress && ++done % 64 == 0) progress(done * 100 / height);
    });
    // Closing writes the trailer; afterwards the handle is gone whatever the outcome.
    const int status = EGifCloseFile(gif.release(), &error);
    if (status == GIF_ERROR) throw DecodeError(ErrorText(error));
    // A failed sink write is checked on its own, after giflib's close status.
    if (sink.failed) throw DecodeError("Not enough memory to write the GIF file");
    if (progress) progress(100);
    return SinkTake(sink);
}

}  // namespace output::codecs
