/*
 * Adds an ICC profile to a file already written by one of five writers, splicing it in by a
 * function specific to each format. kHolders pairs each writer with its splicer, and HolderOf
 * finds that pair by function pointer. EmbedProfile classifies the profile as RGB or grey and
 * passes that to the splicer. The splicer checks that the file's colour model matches, and every
 * false return comes before the file is touched. HoldsProfile answers in advance which writers can
 * take a profile of a given space.
 */
#include "output/codecs/profile_embed.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "output/codecs/attachments.h"
#include "output/codecs/byte_io.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/jpeg2000.h"
#include "output/codecs/png.h"
#include "output/codecs/psd.h"
#include "output/codecs/tiff.h"

namespace output::codecs {
namespace {

// Reads four bytes most significant first; callers check that the bytes lie in the file.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void SetBigEndian32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// ---- JPEG: "ICC_PROFILE\0", the chunk's number from 1 and the count, in APP2 segments ----

constexpr std::size_t kIccChunk = 65533 - 16;

bool EmbedInJpeg(Bytes& file, ByteView icc, bool grey) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
    // The count rounds up: a 100000-byte profile gives segments of 65517 and 34483 bytes. An empty
    // profile gives 0, and more than 255 chunks cannot be numbered in the one-byte fields, so both
    // are refused.
    const std::size_t chunks = (icc.size() + kIccChunk - 1) / kIccChunk;
    if (chunks == 0 || chunks > 255) return false;
    // After the JFIF and EXIF segments, where readers look; the colour model is the frame's.
    std::size_t insertAt = 2, at = 2;
    bool leading = true;
    int components = 0;
    // Walks the marker segments until start of scan or a byte that is not a marker; each length
    // counts its own two bytes but not the marker.
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const int marker = file[at + 1];
        if (marker == 0xDA) break;
        const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > file.size()) return false;
        // SOF markers are C0 to CF except C4, C8 and CC. The component count sits 9 bytes after
        // the marker (marker 2, length 2, precision 1, height 2, width 2), and length of 8 or more
        // keeps it inside the segment.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) components = file[at + 9];
        // Only APP0 and APP1 segments that directly follow SOI move the insertion point, so for
        // SOI, APP0, APP1, DQT the profile goes before DQT.
        if (leading && (marker == 0xE0 || marker == 0xE1))
            insertAt = at + 2 + length;
        else
            leading = false;
        at += 2 + length;
    }
    // A grey profile needs a one-component frame and an RGB profile a three-component frame; a
    // file without a frame leaves 0 and is refused.
    if (components != (grey ? 1 : 3)) return false;
    Bytes segments;
    segments.reserve(icc.size() + chunks * 18);
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t begin = i * kIccChunk, size = std::min(kIccChunk, icc.size() - begin);
        PutU16BE(segments, 0xFFE2);
        // The length covers itself, the 12-byte identifier, the number and count bytes, and the
        // chunk.
        PutU16BE(segments, static_cast<unsigned>(2 + 14 + size));
        segments.insert(segments.end(), {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0});
        PutU8(segments, static_cast<unsigned>(i + 1));
        PutU8(segments, static_cast<unsigned>(chunks));
        segments.insert(segments.end(), icc.begin() + static_cast<std::ptrdiff_t>(begin),
                        icc.begin() + static_cast<std::ptrdiff_t>(begin + size));
    }
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(insertAt), segments.begin(), segments.end());
    return true;
}

// ---- PNG: an iCCP chunk right after IHDR ----

bool EmbedInPng(Bytes& file, ByteView icc, bool grey) {
    // Signature 8, IHDR length and type 8, its 13 data bytes and CRC 4; IHDR must be the first
    // chunk.
    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
    if (file.size() < kAfterHeader || std::memcmp(file.data() + 12, "IHDR", 4) != 0) return false;
    // The colour type follows width, height and bit depth in IHDR's data.
    const int colourType = file[8 + 8 + 9];
    // Palette files take an RGB profile: their colours are RGB ones.
    const bool fits = grey ? colourType == 0 || colourType == 4 : colourType == 2 || colourType == 3 || colourType == 6;
    if (!fits) return false;
    uLongf packedSize = compressBound(static_cast<uLong>(icc.size()));
    Bytes chunk(8 + 13 + packedSize + 4);
    // The 13-byte data prefix holds the 11-character name, its null and compression method 0. The
    // 18th copied byte falls on the first compressed byte, which compress2 then overwrites.
    std::memcpy(chunk.data() + 4, "iCCPICC profile\0\0", 18);  // type, name, its end, deflate
    if (compress2(chunk.data() + 8 + 13, &packedSize, icc.data(), static_cast<uLong>(icc.size()), 9) != Z_OK)
        return false;
    const std::size_t dataSize = 13 + packedSize;
    // PNG chunk lengths may not exceed 2^31 - 1.
    if (dataSize > std::numeric_limits<std::int32_t>::max()) return false;
    chunk.resize(8 + dataSize + 4);
    SetBigEndian32(chunk.data(), static_cast<std::uint32_t>(dataSize));
    // The CRC covers the type and data, not the length.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(4 + dataSize));
    SetBigEndian32(chunk.data() + 8 + dataSize, static_cast<std::uint32_t>(crc));
    file.insert(file.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return true;
}

// ---- TIFF: the first directory copied to the end with the profile's entry added ----

struct TiffBytes {
    // Get reads `size` bytes at `at` in the file's byte order; Put appends in that order.
    Bytes& file;
    bool little;
    std::uint32_t Get(std::size_t at, int size) const {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint32_t byte = file[at + static_cast<std::size_t>(little ? i : size - 1 - i)];
            // For big-endian 00 2A with size 2, i = 0 takes the second byte, 0x2A, as the low
            // byte.
            value |= byte << (8 * i);
        }
        return value;
    }
    void Put(Bytes& out, std::uint32_t value, int size) const {
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * (little ? i : size - 1 - i))));
    }
};

constexpr std::uint32_t kIccTag = 34675;
constexpr std::uint32_t kPhotometricTag = 262;

bool EmbedInTiff(Bytes& file, ByteView icc, bool grey) {
    if (file.size() < 8) return false;
    const bool little = file[0] == 'I' && file[1] == 'I';
    if (!little && !(file[0] == 'M' && file[1] == 'M')) return false;
    const TiffBytes t{file, little};
    if (t.Get(2, 2) != 42) return false;  // 43 is BigTIFF, which our writer does not write
    const std::size_t directory = t.Get(4, 4);
    if (directory + 2 > file.size()) return false;
    const std::size_t entries = t.Get(directory, 2);
    // The entry count, the 12-byte entries and the 4-byte next-directory offset must all lie in
    // the file.
    if (directory + 2 + entries * 12 + 4 > file.size()) return false;
    std::optional<std::uint32_t> photometric;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = t.Get(entry, 2);
        // A file that already has a profile is refused.
        if (tag == kIccTag) return false;
        // Only a single-valued entry counts; its SHORT sits in the first two bytes of the value
        // field.
        if (tag == kPhotometricTag && t.Get(entry + 4, 4) == 1) photometric = t.Get(entry + 8, 2);
    }
    // RGB, palette and YCbCr hold RGB colours; white is zero and black is zero are grey.
    const bool fits = photometric && (grey ? *photometric == 0 || *photometric == 1
                                           : *photometric == 2 || *photometric == 3 || *photometric == 6);
    if (!fits) return false;

    // The profile starts at the first even offset after the file's end, and the new directory at
    // the first even offset after the profile. A 1001-byte file with a 501-byte profile gives 1002
    // and 1504.
    const std::size_t profileAt = (file.size() + 1) & ~std::size_t{1};
    const std::size_t directoryAt = (profileAt + icc.size() + 1) & ~std::size_t{1};
    // TIFF offsets are 32-bit, so the new directory must end within that range.
    if (directoryAt + 2 + (entries + 1) * 12 + 4 > std::numeric_limits<std::uint32_t>::max()) return false;
    Bytes tail(profileAt - file.size(), 0);
    tail.insert(tail.end(), icc.begin(), icc.end());
    tail.resize(directoryAt - file.size(), 0);
    t.Put(tail, static_cast<std::uint32_t>(entries + 1), 2);
    bool added = false;
    // The loop runs entries + 1 times so the profile's entry can also follow the last old entry.
    for (std::size_t i = 0; i <= entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        // Entries stay in ascending tag order.
        if (!added && (i == entries || t.Get(entry, 2) > kIccTag)) {
            t.Put(tail, kIccTag, 2);
            // The count is the profile's length in bytes, and the value field holds the profile's
            // offset.
            t.Put(tail, 7, 2);  // UNDEFINED bytes
            t.Put(tail, static_cast<std::uint32_t>(icc.size()), 4);
            t.Put(tail, static_cast<std::uint32_t>(profileAt), 4);
            added = true;
        }
        if (i < entries)
            tail.insert(tail.end(), file.begin() + static_cast<std::ptrdiff_t>(entry),
                        file.begin() + static_cast<std::ptrdiff_t>(entry + 12));
    }
    // The old next-directory offset is carried over, so any chained directories stay reachable.
    const std::size_t next = directory + 2 + entries * 12;
    tail.insert(tail.end(), file.begin() + static_cast<std::ptrdiff_t>(next),
                file.begin() + static_cast<std::ptrdiff_t>(next + 4));
    // Byte 4 is pointed at the copy. The old directory is left in place, and its entries' value
    // offsets still point at unchanged data.
    Bytes header;
    t.Put(header, static_cast<std::uint32_t>(directoryAt), 4);
    std::copy(header.begin(), header.end(), file.begin() + 4);
    file.insert(file.end(), tail.begin(), tail.end());
    return true;
}

// ---- Photoshop: image resource 1039 ----

bool EmbedInPsd(Bytes& file, ByteView icc, bool grey) {
    // The mode sits at bytes 24 and 25. The colour mode data section's length starts at 26, and
    // the image resources section follows that data.
    constexpr std::size_t kHeader = 26;
    if (file.size() < kHeader + 8 || std::memcmp(file.data(), "8BPS", 4) != 0) return false;
    const unsigned mode = unsigned{file[24]} << 8 | file[25];
    if (mode != (grey ? 1u : 3u)) return false;  // Grayscale, RGB
    const std::size_t resourcesAt = kHeader + 4 + BigEndian32(file.data() + kHeader);
    if (resourcesAt + 4 > file.size()) return false;
    const std::size_t resources = BigEndian32(file.data() + resourcesAt);
    if (resourcesAt + 4 + resources > file.size()) return false;
    // A resource block holds the signature, ID 1039, a Pascal name (length byte 0 and a pad byte),
    // the data size and the data, padded to an even length.
    Bytes block = {'8', 'B', 'I', 'M'};
    PutU16BE(block, 1039);
    PutU16BE(block, 0);  // an empty name, padded to an even length
    PutU32BE(block, static_cast<std::uint32_t>(icc.size()));
    block.insert(block.end(), icc.begin(), icc.end());
    if (block.size() % 2) block.push_back(0);
    if (resources + block.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    // The section length grows by the block's size, and the block goes at the end of the
    // resources, before the layer data.
    SetBigEndian32(file.data() + resourcesAt, static_cast<std::uint32_t>(resources + block.size()));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(resourcesAt + 4 + resources), block.begin(), block.end());
    return true;
}

// ---- JP2: the colour box of the header box made an ICC one (method 2) ----

// The box of this type among the boxes in [begin, end): its start and length, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> FindBox(const Bytes& file, std::size_t begin, std::size_t end,
                                                           const char* type) {
    // Each box starts with a 4-byte length that includes its 8-byte header, followed by its type.
    while (begin + 8 <= end) {
        const std::size_t length = BigEndian32(file.data() + begin);
        if (length < 8 || begin + length > end) return std::nullopt;  // 0 and 1 (to the end, 64-bit) too
        if (std::memcmp(file.data() + begin + 4, type, 4) == 0) return std::pair{begin, length};
        begin += length;
    }
    return std::nullopt;
}

// Only a 15-byte colr box is replaced: header 8, method at +8, precedence, approximation, and the
// 4-byte enumerated space at +11.
bool EmbedInJp2(Bytes& file, ByteView icc, bool grey) {
    const auto header = FindBox(file, 0, file.size(), "jp2h");
    if (!header) return false;
    const auto colour = FindBox(file, header->first + 8, header->first + header->second, "colr");
    // Method 1 with sRGB (16) or grey (17); sYCC (18) data are neither.
    if (!colour || colour->second != 15 || file[colour->first + 8] != 1 ||
        BigEndian32(file.data() + colour->first + 11) != (grey ? 17u : 16u))
        return false;
    // The new box holds its 8-byte header, method 2, precedence 0, approximation 0 and the
    // profile.
    const std::size_t boxSize = 8 + 3 + icc.size();
    // jp2h grows by the size difference: a 45-byte jp2h with a 3000-byte profile becomes 45 - 15 +
    // 3011 = 3041.
    if (header->second - colour->second + boxSize > std::numeric_limits<std::uint32_t>::max()) return false;
    Bytes box;
    PutU32BE(box, static_cast<std::uint32_t>(boxSize));
    box.insert(box.end(), {'c', 'o', 'l', 'r', 2, 0, 0});
    box.insert(box.end(), icc.begin(), icc.end());
    // jp2h starts before colr, so its offset holds through the erase and insert that follow.
    SetBigEndian32(file.data() + header->first, static_cast<std::uint32_t>(header->second - colour->second + boxSize));
    const auto at = file.begin() + static_cast<std::ptrdiff_t>(colour->first);
    file.erase(at, at + static_cast<std::ptrdiff_t>(colour->second));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(colour->first), box.begin(), box.end());
    return true;
}

// Pairs a writer with the function that splices a profile into that writer's output.
struct Holder {
    WriterFn writer;
    bool (*embed)(Bytes& file, ByteView icc, bool grey);
};

constexpr Holder kHolders[] = {
    {WriteJpeg, EmbedInJpeg}, {WritePng, EmbedInPng}, {WriteTiff, EmbedInTiff},
    {WritePsd, EmbedInPsd},   {WriteJp2, EmbedInJp2},
};

// Matches by function pointer; any writer not in kHolders gives nullptr.
const Holder* HolderOf(WriterFn writer) {
    const auto found = std::ranges::find(kHolders, writer, &Holder::writer);
    return found == std::end(kHolders) ? nullptr : found;
}

}  // namespace

// RGB profiles also count for the formats AttachingFormatOf recognises, grey profiles only for the
// five splicers, and CMYK and other spaces for none.
bool HoldsProfile(WriterFn writer, ProfileSpace space) {
    switch (space) {
        case ProfileSpace::Rgb:
            return HolderOf(writer) != nullptr || AttachingFormatOf(writer) != nullptr;
        case ProfileSpace::Grey:
            return HolderOf(writer) != nullptr;
        case ProfileSpace::Other:
        case ProfileSpace::Cmyk:
            break;
    }
    return false;
}

// Returns false for an unlisted writer, an empty profile or a space other than RGB or grey;
// otherwise it returns the splicer's result.
bool EmbedProfile(WriterFn writer, Bytes& file, ByteView icc) {
    const Holder* holder = HolderOf(writer);
    if (!holder || icc.empty()) return false;
    const ProfileSpace space = SpaceOfProfile(icc);
    return (space == ProfileSpace::Rgb || space == ProfileSpace::Grey) &&
           holder->embed(file, icc, space == ProfileSpace::Grey);
}

}  // namespace output::codecs
