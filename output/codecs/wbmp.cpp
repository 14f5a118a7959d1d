/*
 * Reads and writes type-0 wireless bitmaps: a header of variable-length numbers (type, a fixed
 * header byte, width, height), then rows packed eight pixels to a byte. ReadMultiByte and
 * PutMultiByte handle those numbers. The reader checks that all rows fit in the remaining bytes
 * before it allocates, and the writer packs the picture row by row with BilevelRow.
 */
#include "output/codecs/wbmp.h"

#include <string>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

namespace {

// A multi-byte integer: 7 bits per byte, most significant first, high bit = more follows.
std::uint32_t ReadMultiByte(ByteReader& r) {
    // At most five bytes are read; the check before each shift refuses any value that another
    // 7-bit shift would push past 32 bits. Five bytes without a final one also throw.
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = r.U8();
        if (value > (0xFFFFFFFFu >> 7)) break;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    throw DecodeError("Invalid WBMP number");
}

void PutMultiByte(Bytes& out, std::uint32_t value) {
    // Starts at the highest 7-bit group (bits 28 and up) and skips leading zero groups: 0 writes
    // the single byte 0x00, and 200 writes 0x81 0x48.
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 7;
    for (; shift > 0; shift -= 7) PutU8(out, ((value >> shift) & 0x7F) | 0x80);
    PutU8(out, value & 0x7F);
}

}  // namespace

DecodedImage ReadWbmp(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    const std::uint32_t type = ReadMultiByte(r);
    if (type != 0) throw DecodeError("Unsupported WBMP type " + std::to_string(type));
    const std::uint8_t fixedHeader = r.U8();
    if (fixedHeader & 0x80) {
        // Extension headers: bytes with the continuation bit, then the last one without it.
        while (r.U8() & 0x80) {
        }
    }
    const std::uint32_t width = ReadMultiByte(r);
    const std::uint32_t height = ReadMultiByte(r);
    if (width == 0 || height == 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
    // Comparing against Remaining()/height avoids multiplying rowBytes by height; width 10 gives
    // rowBytes 2, so height 3 needs 6 bytes.
    if (rowBytes > r.Remaining() / height) throw DecodeError(kTruncatedFile);

    DecodedImage result{AllocateImage(width, height, TPixelFormat::pf1g), {}};
    result.info.bitsPerSample = 1;
    result.info.samplesPerPixel = 1;
    TImageBuffer& image = result.image;
    RowProgress report(progress, image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        ByteView row = r.Take(rowBytes);
        std::uint8_t* out = image.ScanLine(y);
        std::copy(row.begin(), row.end(), out);
        // Clears the pad bits after the last pixel: width 10 leaves 2 pixels in the last byte, and
        // 0xFF00>>2 truncated to 8 bits is the mask 0xC0.
        if (width % 8) out[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        report(y + 1);
    }
    return result;
}

Bytes WriteWbmp(const TImageBuffer& source, const TIOParams&, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    Bytes file;
    PutMultiByte(file, 0);
    // The fixed header byte 0 has no continuation bit, so no extension headers follow.
    PutU8(file, 0);
    PutMultiByte(file, static_cast<std::uint32_t>(image.Width()));
    PutMultiByte(file, static_cast<std::uint32_t>(image.Height()));
    const std::size_t rowBytes = (image.Width() + 7) / 8;
    RowProgress report(progress, image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        const std::size_t start = file.size();
        file.resize(start + rowBytes);
        BilevelRow(image, y, file.data() + start);
        report(y + 1);
    }
    return file;
}

}  // namespace output::codecs
