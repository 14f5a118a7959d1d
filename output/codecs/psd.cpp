/*
 * Reads and writes Photoshop version 1 files, using only the composite image after the layer
 * section. ReadPsd checks the header, then builds a table of where each stored row of the channels
 * it uses starts and how long it is, before allocating anything. It then decodes one picture row
 * at a time: each channel row is unpacked into 8-bit planes, and the planes are then combined into
 * RGB, a bilevel line or alpha. WritePsd packs every channel row with PackBits first, because the
 * table of row lengths must precede the row data. It then writes the header, empty sections, the
 * table and the rows.
 */
#include "output/codecs/psd.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/packbits.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };
constexpr int kMaxSide = 30000;

int ColourChannels(int mode) {
    switch (mode) {
        case kRgb:
            return 3;
        case kCmyk:
            return 4;
        default:
            return 1;
    }
}

// The ICC profile among the image resources (number 1039), or nothing. A damaged resource
// list costs the profile, never the picture.
Bytes IccResource(ByteView resources) {
    // Resources are walked in order and the first one with this id wins. Any DecodeError from the
    // reader ends the search with an empty result.
    constexpr unsigned kIccResource = 1039;
    ByteReader r(resources);
    try {
        // Twelve bytes is the least one resource takes: signature 4, id 2, an empty padded name 2
        // and size 4. The walk stops at the first block without the signature.
        while (r.Remaining() >= 12 && r.U32BE() == 0x3842494D) {  // "8BIM"
            const unsigned id = r.U16BE();
            const std::size_t nameLength = r.U8();
            // The count byte plus the name must total an even length, so an even name length needs
            // one pad byte. An empty name takes 2 bytes.
            r.Skip(nameLength + (nameLength % 2 == 0 ? 1 : 0));  // the name, padded to an even length with its count
            const std::size_t size = r.U32BE();
            const ByteView data = r.Take(size);
            if (id == kIccResource) return Bytes(data.begin(), data.end());
            // Resource data is also padded to an even length.
            if (size % 2 && !r.AtEnd()) r.Skip(1);
        }
    } catch (const DecodeError&) {
    }
    return {};
}

}  // namespace

DecodedImage ReadPsd(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    if (r.U32BE() != 0x38425053) throw DecodeError("Not a Photoshop file");  // "8BPS"
    const int version = r.U16BE();
    if (version == 2) throw DecodeError("Large-document Photoshop files (PSB) are not supported");
    if (version != 1) throw DecodeError("Unsupported Photoshop version " + std::to_string(version));
    // Six reserved bytes.
    r.Skip(6);
    const int channels = r.U16BE();
    const std::uint32_t height = r.U32BE();
    const std::uint32_t width = r.U32BE();
    const int depth = r.U16BE();
    const int mode = r.U16BE();

    if (mode != kBitmap && mode != kGrey && mode != kIndexed && mode != kRgb && mode != kCmyk && mode != kDuotone)
        throw DecodeError("Unsupported Photoshop colour mode " + std::to_string(mode));
    // Bitmap mode is only 1-bit, and every other mode is 8 or 16 bits.
    if (mode == kBitmap ? depth != 1 : (depth != 8 && depth != 16))
        throw DecodeError("Unsupported Photoshop depth of " + std::to_string(depth) + " bits");
    const int colourChannels = ColourChannels(mode);
    if (channels < colourChannels || channels > 56)
        throw DecodeError("Invalid Photoshop channel count " + std::to_string(channels));
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));

    const std::uint32_t colourDataSize = r.U32BE();
    ByteView colourData = r.Take(colourDataSize);
    // Indexed mode needs 768 bytes of palette: 256 reds, then 256 greens, then 256 blues, as the
    // lookup below reads them.
    if (mode == kIndexed && colourData.size() < 768) throw DecodeError("The Photoshop palette is missing");
    const ByteView resources = r.Take(r.U32BE());
    r.Skip(r.U32BE());  // layers and masks
    const int compression = r.U16BE();
    // Only 0 (raw) and 1 (PackBits) pass.
    if (compression > 1) throw DecodeError("ZIP-compressed Photoshop image data is not supported");

    // Only one extra channel is read, as alpha, and bitmap mode never gets one.
    const bool hasAlpha = channels > colourChannels && mode != kBitmap;
    const int used = colourChannels + (hasAlpha ? 1 : 0);
    // A 10-pixel row takes 2 bytes at 1 bit and 20 bytes at 16 bits.
    const std::size_t rowBytes = depth == 1 ? (width + 7) / 8 : static_cast<std::size_t>(width) * (depth / 8);

    // Start and length of each stored row of the channels used, channel by channel. The data
    // (or the row counts) must be in the file before the tables are made: a header alone
    // must not decide how much memory is taken.
    const std::size_t rows = static_cast<std::size_t>(height) * used;
    // The product is taken in 64 bits so that a large header cannot wrap it past the check.
    if (compression == 0 && static_cast<std::uint64_t>(rowBytes) * height * used > r.Remaining())
        throw DecodeError(kTruncatedFile);
    // The count table has two bytes per row for every channel in the file, not just those used, so
    // the packed data begins after the whole table.
    const ByteView countBytes = compression == 0 ? ByteView() : r.Take(static_cast<std::size_t>(height) * channels * 2);
    std::vector<std::size_t> starts(rows), lengths(rows, rowBytes);
    if (compression == 0) {
        for (std::size_t i = 0; i < rows; ++i) starts[i] = r.Position() + i * rowBytes;
    } else {
        ByteReader counts(countBytes);
        // Rows follow one another channel by channel, the same order the table uses, so the first
        // used × height counts are those needed.
        std::size_t at = r.Position();
        for (std::size_t i = 0; i < rows; ++i) {
            starts[i] = at;
            lengths[i] = counts.U16BE();
            at += lengths[i];
        }
        // The sum of the used rows' lengths must fit in the file before any row is sliced.
        if (at > bytes.size()) throw DecodeError(kTruncatedFile);
    }

    const bool bilevel = mode == kBitmap;
    DecodedImage result{AllocateImage(width, height, bilevel ? TPixelFormat::pf1g : TPixelFormat::pf24RGB), {}};
    TImageBuffer& image = result.image;
    result.info.bitsPerSample = depth;
    // Records the file's layout: RGB keeps 3 or 4 samples, every other mode counts as 1.
    result.info.samplesPerPixel = mode == kRgb ? (hasAlpha ? 4 : 3) : 1;
    result.info.iccProfile = IccResource(resources);
    TImageBuffer* alpha = hasAlpha ? &image.GetAlphaChannel() : nullptr;

    std::vector<std::uint8_t> raw(rowBytes);
    std::vector<std::uint8_t> planes(static_cast<std::size_t>(used) * width);  // 8-bit samples of one row
    RowProgress report(progress, image.Height());
    const int w = image.Width();
    for (int y = 0; y < image.Height(); ++y) {
        for (int c = 0; c < used; ++c) {
            // Rows are stored channel-major: every row of channel 0, then channel 1, and so on.
            const std::size_t index = static_cast<std::size_t>(c) * height + y;
            ByteView stored = bytes.subspan(starts[index], lengths[index]);
            // In raw data each stored row is exactly rowBytes long, so the copy fills raw.
            if (compression == 0)
                std::copy(stored.begin(), stored.end(), raw.begin());
            else if (!UnpackBits(stored, raw))
                throw DecodeError("Invalid run-length data in the Photoshop file");
            if (bilevel) {
                // Bitmap mode stores 1 for black; the buffer's 1 is white.
                std::uint8_t* out = image.ScanLine(y);
                for (std::size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<std::uint8_t>(~raw[i]);
                // Clears the padding bits past the last pixel. With w = 10, 0xFF00 >> 2 narrows to
                // 0xC0, which keeps only the two real pixels of the last byte.
                if (w % 8) out[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (w % 8));
                continue;
            }
            std::uint8_t* plane = planes.data() + static_cast<std::size_t>(c) * w;
            if (depth == 8)
                std::copy_n(raw.begin(), w, plane);
            else
                for (int x = 0; x < w; ++x)
                    plane[x] = static_cast<std::uint8_t>(((raw[2 * x] << 8 | raw[2 * x + 1]) * 255 + 32767) / 65535);
        }
        if (!bilevel) {
            TRGB* out = image.RgbLine(y);
            const std::uint8_t* p0 = planes.data();
            for (int x = 0; x < w; ++x) {
                switch (mode) {
                    case kRgb:
                        // TRGB takes blue, green, red in that order, so planes 2, 1 and 0 are
                        // passed.
                        out[x] = TRGB{p0[x + 2 * w], p0[x + w], p0[x]};
                        break;
                    case kCmyk: {
                        // Stored inverted: 255 = no ink.
                        const int k = p0[x + 3 * w];
                        // Each ink plane is scaled by the black plane. For example, cyan 255 (no
                        // cyan) with k = 128 gives red 255 × 128 / 255 = 128.
                        out[x] = TRGB{static_cast<std::uint8_t>(p0[x + 2 * w] * k / 255),
                                      static_cast<std::uint8_t>(p0[x + w] * k / 255),
                                      static_cast<std::uint8_t>(p0[x] * k / 255)};
                        break;
                    }
                    case kIndexed: {
                        const int i = p0[x];
                        out[x] = TRGB{colourData[512 + i], colourData[256 + i], colourData[i]};
                        break;
                    }
                    default:
                        out[x] = TRGB{p0[x], p0[x], p0[x]};
                }
            }
            // The alpha plane sits right after the colour planes in planes.
            if (alpha) std::copy_n(p0 + static_cast<std::size_t>(colourChannels) * w, w, alpha->ScanLine(y));
        }
        report(y + 1);
    }
    if (alpha) DropUselessAlpha(image);
    return result;
}

// The source is always written as 8-bit RGB, with alpha as a fourth channel when HasTransparency
// reports any.
Bytes WritePsd(const TImageBuffer& source, const TIOParams&, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    if (width > kMaxSide || height > kMaxSide) throw DecodeError("Photoshop files hold at most 30000 × 30000 pixels");
    const bool alpha = HasTransparency(image);
    const int channels = alpha ? 4 : 3;

    // Each channel's rows, packed; the row lengths go into the table before the data.
    std::vector<Bytes> packed(static_cast<std::size_t>(channels) * height);
    std::vector<TRGB> rgb(width);
    std::vector<std::uint8_t> plane(width);
    RowProgress report(progress, height);
    for (int y = 0; y < height; ++y) {
        RgbRow(image, y, rgb.data());
        for (int c = 0; c < channels; ++c) {
            if (c == 3)
                std::copy_n(image.AlphaChannel()->ScanLine(y), width, plane.begin());
            else
                for (int x = 0; x < width; ++x) plane[x] = c == 0 ? rgb[x].r : (c == 1 ? rgb[x].g : rgb[x].b);
            // Each packed row is kept in the same channel-major order that the reader expects.
            PackBits(plane, packed[static_cast<std::size_t>(c) * height + y]);
        }
        report(y + 1);
    }

    // Header, three empty sections, compression, the row length table, then the rows.
    std::size_t total = 26 + 3 * 4 + 2 + 2 * packed.size();
    for (const Bytes& row : packed) total += row.size();
    Bytes file = {'8', 'B', 'P', 'S'};
    file.reserve(total);
    PutU16BE(file, 1);
    file.resize(file.size() + 6, 0);
    PutU16BE(file, static_cast<unsigned>(channels));
    PutU32BE(file, static_cast<std::uint32_t>(height));
    PutU32BE(file, static_cast<std::uint32_t>(width));
    PutU16BE(file, 8);
    PutU16BE(file, kRgb);
    PutU32BE(file, 0);  // colour mode data
    PutU32BE(file, 0);  // image resources
    PutU32BE(file, 0);  // layers and masks
    PutU16BE(file, 1);  // PackBits
    // The row lengths go in the same order as the rows that follow.
    for (const Bytes& row : packed) PutU16BE(file, static_cast<unsigned>(row.size()));
    for (const Bytes& row : packed) file.insert(file.end(), row.begin(), row.end());
    return file;
}

}  // namespace output::codecs
