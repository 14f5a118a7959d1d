/*
 * Finds the Orientation entry in an EXIF block, and locates the TIFF data inside HEIF or JPEG XL
 * Exif items. TiffBlock checks the byte-order mark and the 42 magic, then reads 16- and 32-bit
 * values in the block's own order. ExifOrientation walks only the first directory and turns any
 * DecodeError from a short or broken block into the default 1.
 */
#include "output/codecs/exif.h"

#include <algorithm>
#include <array>

#include "output/codecs/byte_io.h"

namespace output::codecs {
namespace {

constexpr std::array<std::uint8_t, 6> kExifHeader{'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

// Reads a TIFF-structured block in its own byte order; every read past the end throws.
class TiffBlock {
public:
    explicit TiffBlock(ByteView block) : m_reader(block) {
        const std::uint16_t order = m_reader.U16LE();
        if (order != 0x4949 && order != 0x4D4D) throw DecodeError("not a TIFF structure");
        m_big = order == 0x4D4D;
        if (U16() != 42) throw DecodeError("not a TIFF structure");
    }
    std::uint16_t U16() { return m_big ? m_reader.U16BE() : m_reader.U16LE(); }
    std::uint32_t U32() { return m_big ? m_reader.U32BE() : m_reader.U32LE(); }
    void Seek(std::size_t position) { m_reader.Seek(position); }

private:
    ByteReader m_reader;
    bool m_big = false;
};

}  // namespace

int ExifOrientation(ByteView exif) {
    if (exif.size() >= kExifHeader.size() && std::equal(kExifHeader.begin(), kExifHeader.end(), exif.begin()))
        exif = exif.subspan(kExifHeader.size());
    try {
        TiffBlock block(exif);
        // The value after the magic is the first directory's offset, counted from the start of the
        // block.
        block.Seek(block.U32());
        const std::uint16_t entries = block.U16();
        // Each entry is 12 bytes: tag, type, count, and a 4-byte value field whose first two bytes
        // hold a single SHORT.
        for (std::uint16_t i = 0; i < entries; ++i) {
            const std::uint16_t tag = block.U16();
            const std::uint16_t type = block.U16();
            const std::uint32_t count = block.U32();
            const std::uint16_t value = block.U16();
            block.U16();  // the rest of the value field
            if (tag != kOrientationTag) continue;
            // The first Orientation entry decides the result.
            return type == kShort && count == 1 && value >= 1 && value <= 8 ? value : 1;
        }
    } catch (const DecodeError&) {
    }
    return 1;
}

ByteView ExifInItem(ByteView item) {
    if (item.size() < 4) return {};
    // For example, the length bytes 00 00 00 06 give offset 10: the four length bytes plus six
    // skipped bytes.
    const std::size_t offset =
        4 + (std::size_t{item[0]} << 24 | std::size_t{item[1]} << 16 | std::size_t{item[2]} << 8 | item[3]);
    return offset < item.size() ? item.subspan(offset) : ByteView();
}

}  // namespace output::codecs
