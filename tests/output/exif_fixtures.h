/*
 * Builds test files that record an EXIF orientation. ExifBlock assembles a minimal TIFF-structured
 * block byte by byte through PutU16 and PutU32. JpegWith and PngWith take a file from the
 * project's own JPEG or PNG writer and splice that block in, as an APP1 segment or as an eXIf
 * chunk. Every Put call inside one block must get the same byte order flag, because the block's II
 * or MM mark tells readers which order to expect.
 */
#pragma once

// Files that record an orientation in EXIF, made from a picture by our own writers.

#include <zlib.h>

#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"

namespace exif_fixtures {

using imageops::TImageBuffer;
using output::codecs::Bytes;

// Writes bits 0 to 15 of value as two bytes, the high byte first when big is set; higher bits are
// dropped.
inline void PutU16(Bytes& out, unsigned value, bool big) {
    const auto hi = static_cast<std::uint8_t>(value >> 8), lo = static_cast<std::uint8_t>(value);
    out.push_back(big ? hi : lo);
    out.push_back(big ? lo : hi);
}
// Writes the half that comes first in the chosen order first, so 8 gives 00 00 00 08 big-endian
// and 08 00 00 00 little-endian.
inline void PutU32(Bytes& out, std::uint32_t value, bool big) {
    PutU16(out, big ? value >> 16 : value & 0xFFFF, big);
    PutU16(out, big ? value & 0xFFFF : value >> 16, big);
}

// A TIFF-structured EXIF block whose first directory holds one entry.
inline Bytes ExifBlock(int orientation, bool big = false, unsigned type = 3) {
    // The header is the byte order mark, then 42, then offset 8 to the first directory, so the
    // entry count follows the header at once.
    Bytes block{big ? std::uint8_t{'M'} : std::uint8_t{'I'}, big ? std::uint8_t{'M'} : std::uint8_t{'I'}};
    PutU16(block, 42, big);
    PutU32(block, 8, big);
    PutU16(block, 1, big);
    PutU16(block, 0x0112, big);
    // Type 3 is a TIFF SHORT, so the count-one value fits inside the four-byte value field: two
    // bytes of orientation, then two bytes of padding.
    PutU16(block, type, big);
    PutU32(block, 1, big);
    PutU16(block, static_cast<unsigned>(orientation), big);
    PutU16(block, 0, big);
    PutU32(block, 0, big);  // no next directory
    return block;
}

inline Bytes JpegWith(const TImageBuffer& stored, const Bytes& exif) {
    Bytes file = output::codecs::WriteJpeg(stored, {}, {});
    Bytes segment{0xFF, 0xE1};
    // The APP1 length counts its own two bytes, the six-byte Exif identifier and the block, hence
    // size + 8.
    PutU16(segment, static_cast<unsigned>(exif.size() + 8), true);
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), exif.begin(), exif.end());
    file.insert(file.begin() + 2, segment.begin(), segment.end());  // after the start of image
    return file;
}

inline Bytes PngWith(const TImageBuffer& stored, const Bytes& exif) {
    Bytes file = output::codecs::WritePng(stored, {}, {});
    Bytes chunk;
    // A PNG chunk's length covers only its data, while the CRC covers the type and the data, which
    // is why the four length bytes are skipped.
    PutU32(chunk, static_cast<std::uint32_t>(exif.size()), true);
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    PutU32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))), true);
    // 33 is the 8-byte signature plus IHDR's 4 length, 4 type, 13 data and 4 CRC bytes.
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    return file;
}

}  // namespace exif_fixtures
