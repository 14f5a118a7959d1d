/*
 * Reads Windows icon and cursor files by scanning the directory for its largest entry, then
 * decoding that entry either as an embedded PNG through libpng's simplified API or as a bitmap
 * through DecodeDib. Icons and cursors share one reader; the expected type word decides which
 * files are accepted and whether colour depth may break ties. Writing produces a one-entry icon:
 * header, directory entry, a 40-byte bitmap header, bottom-up colour rows, then the AND mask.
 */
#include "output/codecs/ico.h"

#include <png.h>

#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/dib.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

// The values are the type word of the file header, which ReadIconFile compares against and
// WriteIco writes.
enum IconType { kIcon = 1, kCursor = 2 };

// libpng's simplified interface keeps its error handling on the C side (no longjmp crosses
// this frame); its message becomes the reason.
DecodedImage DecodePngEntry(ByteView data) {
    // The simplified API needs a zeroed struct with its version set before begin_read. Guard frees
    // it on every exit, including the throws below.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    struct Guard {
        png_image& p;
        ~Guard() { png_image_free(&p); }
    } guard{png};
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        throw DecodeError(std::string("The icon's PNG picture is damaged (") + png.message + ")");
    // The size check runs before the image or the pixel buffer is allocated.
    CheckDeflatedSize(png.width, png.height, data.size());
    DecodedImage result{AllocateImage(png.width, png.height, TPixelFormat::pf24RGB), {}};
    // The loop below copies the first three bytes of each BGRA pixel into TRGB in that order and
    // the fourth into alpha.
    png.format = PNG_FORMAT_BGRA;
    // With the format set, this is width × height × 4 bytes. Stride 0 asks for packed rows, which
    // matches the y × width × 4 offset of the loop.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        throw DecodeError(std::string("The icon's PNG picture is damaged (") + png.message + ")");
    TImageBuffer& image = result.image;
    TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(y) * image.Width() * 4;
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = alpha.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            out[x] = TRGB{in[4 * x], in[4 * x + 1], in[4 * x + 2]};
            a[x] = in[4 * x + 3];
        }
    }
    // samplesPerPixel is read after this call, so it reports 4 only when an alpha plane remains.
    DropUselessAlpha(image);
    result.info.samplesPerPixel = image.HasAlphaChannel() ? 4 : 3;
    return result;
}

DecodedImage ReadIconFile(ByteView bytes, IconType expected, const ProgressFn& progress) {
    ByteReader r(bytes);
    const std::uint16_t reserved = r.U16LE();
    const std::uint16_t type = r.U16LE();
    if (reserved != 0 || type != expected)
        throw DecodeError(expected == kIcon ? "Not an icon file" : "Not a cursor file");
    const int count = r.U16LE();
    if (count == 0) throw DecodeError("The file holds no image");

    // Starting at -1 lets the first entry always win. The strict comparison keeps the first of
    // equal areas, unless an icon entry is deeper.
    std::int64_t bestArea = -1;
    int bestBits = -1;
    std::uint32_t size = 0, offset = 0;
    for (int i = 0; i < count; ++i) {
        // A width or height byte of 0 stands for 256. A 0 × 0 entry counts as 65536 and beats a 48
        // × 48 one of 2304.
        const int width = r.U8(), height = r.U8();
        // These are the colour count, a reserved byte and the planes word (a cursor's hot spot x).
        r.Skip(4);
        const int bits = r.U16LE();  // a cursor's hot spot y; 0 in many icons
        const std::uint32_t entrySize = r.U32LE();
        const std::uint32_t entryOffset = r.U32LE();
        const std::int64_t area = std::int64_t{width ? width : 256} * (height ? height : 256);
        // In a cursor this field is the hot spot, so depth only breaks ties for icons.
        if (area > bestArea || (area == bestArea && expected == kIcon && bits > bestBits)) {
            bestArea = area;
            bestBits = bits;
            size = entrySize;
            offset = entryOffset;
        }
    }
    // Only the offset is bounded. A size that runs past the end is clamped on the next line, and
    // the decoders see the shortened data.
    if (offset >= bytes.size()) throw DecodeError(kTruncatedFile);
    ByteView data = bytes.subspan(offset, std::min<std::size_t>(size, bytes.size() - offset));
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() >= 8 && std::equal(data.begin(), data.begin() + 8, kPngSignature)) return DecodePngEntry(data);
    return DecodeDib(data, 0, 0, DibKind::Icon, progress);
}

}  // namespace

DecodedImage ReadIco(ByteView bytes, const ProgressFn& progress) { return ReadIconFile(bytes, kIcon, progress); }
DecodedImage ReadCur(ByteView bytes, const ProgressFn& progress) { return ReadIconFile(bytes, kCursor, progress); }

Bytes WriteIco(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    if (width > 256 || height > 256) throw DecodeError("Icons hold at most 256 × 256 pixels");
    // BITSPERSAMPLE 8 with SAMPLESPERPIXEL 4 gives 32 bits even for an image without alpha.
    const int depth = image.HasAlphaChannel() || params.BITSPERSAMPLE * params.SAMPLESPERPIXEL >= 32 ? 32 : 24;
    // Rows are padded to 4 bytes. A 10-pixel row at 24 bits needs (240 + 31) / 32 × 4 = 32 bytes,
    // and its mask row (10 + 31) / 32 × 4 = 4.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
    const std::size_t maskRow = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t pixelBytes = (rowSize + maskRow) * height;

    Bytes file;
    PutU16LE(file, 0);
    PutU16LE(file, kIcon);
    PutU16LE(file, 1);
    PutU8(file, width & 0xFF);  // 256 is stored as 0
    PutU8(file, height & 0xFF);
    // Colour count 0 (no palette), then a reserved byte, then 1 plane.
    PutU8(file, 0);
    PutU8(file, 0);
    PutU16LE(file, 1);
    PutU16LE(file, static_cast<unsigned>(depth));
    // The entry holds the 40-byte header plus the pixels. It starts at 22, after the 6-byte file
    // header and this 16-byte entry.
    PutU32LE(file, static_cast<std::uint32_t>(40 + pixelBytes));
    PutU32LE(file, 22);
    PutU32LE(file, 40);
    PutU32LE(file, static_cast<std::uint32_t>(width));
    PutU32LE(file, static_cast<std::uint32_t>(2 * height));  // colour rows and mask rows
    PutU16LE(file, 1);
    PutU16LE(file, static_cast<unsigned>(depth));
    // Compression 0 means uncompressed.
    PutU32LE(file, 0);
    PutU32LE(file, static_cast<std::uint32_t>(pixelBytes));
    // These zeros fill the resolution and colour-count fields that end the 40-byte header.
    file.insert(file.end(), 16, 0);

    const std::size_t colourStart = file.size();
    const std::size_t maskStart = colourStart + rowSize * height;
    // The zero fill leaves every mask bit clear, meaning opaque, so an image without alpha needs
    // no mask writing.
    file.resize(maskStart + maskRow * height, 0);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom-up.
        const int stored = height - 1 - y;
        BgrRow(image, y, depth / 8, rgb.data(), file.data() + colourStart + stored * rowSize);
        std::uint8_t* mask = file.data() + maskStart + stored * maskRow;
        if (const TImageBuffer* alpha = image.AlphaChannel()) {
            const std::uint8_t* a = alpha->ScanLine(y);
            // Alpha below 128 sets the pixel's mask bit, marking it transparent.
            for (int x = 0; x < width; ++x)
                if (a[x] < 128) SetBitAt(mask, x);
        }
        report(y + 1);
    }
    return file;
}

}  // namespace output::codecs
