#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "output/codecs/codec_registry.h"
#include "test_support.h"

using output::codecs::Bytes;
using output::codecs::DecodeError;

namespace {

void PutBE(Bytes& b, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}
void PutLE(Bytes& b, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetLE(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + i);
    return value;
}

// Offset of the first marker FF <code> of a JPEG or JPEG 2000 code stream.
std::size_t Marker(const Bytes& b, std::uint8_t code) {
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code) return i;
    ADD_FAILURE() << "no marker " << int(code);
    return 0;
}

void PatchPng(Bytes& b) {
    PutBE(b, 16, 60000, 4);
    PutBE(b, 20, 60000, 4);
    PutBE(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)), 4);
}

void PatchJpeg(Bytes& b) {
    const std::size_t sof = Marker(b, 0xC0);
    PutBE(b, sof + 5, 65000, 2);
    PutBE(b, sof + 7, 65000, 2);
}

// Image and tile size of the SIZ marker, and the JP2 header box's when there is one.
void PatchJpeg2000(Bytes& b) {
    const std::size_t siz = Marker(b, 0x51);
    for (const std::size_t field : {6, 10, 22, 26}) PutBE(b, siz + field, 60000, 4);
    for (std::size_t i = 0; i + 12 < b.size(); ++i)
        if (b[i] == 'i' && b[i + 1] == 'h' && b[i + 2] == 'd' && b[i + 3] == 'r') {
            PutBE(b, i + 4, 60000, 4);
            PutBE(b, i + 8, 60000, 4);
            break;
        }
}

// ImageWidth (256) and ImageLength (257) of the first directory of a little-endian file.
void PatchTiff(Bytes& b) {
    ASSERT_EQ(b.at(0), 'I');
    const std::size_t ifd = GetLE(b, 4, 4);
    const std::uint32_t count = GetLE(b, ifd, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const std::uint32_t tag = GetLE(b, entry, 2), type = GetLE(b, entry + 2, 2);
        if (tag == 256 || tag == 257) PutLE(b, entry + 8, 60000, type == 3 ? 2 : 4);
    }
}

// Window corners and the bytes of a line, which must match the width.
void PatchPcx(Bytes& b) {
    PutLE(b, 8, 64999, 2);
    PutLE(b, 10, 64999, 2);
    PutLE(b, 66, 65000, 2);
}

struct Case {
    const char* extension;
    std::function<void(Bytes&)> patch;
    const char* refusal;  // the guard that fires first
};

// A header that claims a huge picture is refused from the header alone, before a decoder
// (ours or a library's) allocates the pixels; the file itself is a few hundred bytes. Formats
// whose headers are not cheap to craft (HD Photo, camera raw, DICOM, video) are left out.
TEST(OversizedHeader, RefusedBeforeThePixelsAreAllocated) {
    const char* kLimit = "exceeds the limit";
    const char* kTruncated = "truncated";
    const Case cases[] = {
        {"png", PatchPng, kLimit},
        {"jpg", PatchJpeg, kLimit},
        {"jp2", PatchJpeg2000, kLimit},
        {"j2k", PatchJpeg2000, kLimit},
        {"tif", PatchTiff, kLimit},
        {"gif", [](Bytes& b) { PutLE(b, 6, 65000, 2), PutLE(b, 8, 65000, 2); }, kLimit},
        // Our own readers first compare the size with the data the file holds (at most 64
        // pixels a byte where runs are coded): that refuses these before any allocation.
        {"psd", [](Bytes& b) { PutBE(b, 14, 30000, 4), PutBE(b, 18, 30000, 4); }, kTruncated},
        {"bmp", [](Bytes& b) { PutLE(b, 18, 60000, 4), PutLE(b, 22, 60000, 4); }, kTruncated},
        {"pcx", PatchPcx, kTruncated},
        {"dcx",
         [](Bytes& b) {
             Bytes page(b.begin() + GetLE(b, 4, 4), b.end());
             PatchPcx(page);
             b.resize(GetLE(b, 4, 4));
             b.insert(b.end(), page.begin(), page.end());
         },
         kTruncated},
        {"tga", [](Bytes& b) { PutLE(b, 12, 65000, 2), PutLE(b, 14, 65000, 2); }, kTruncated},
        {"ppm",
         [](Bytes& b) {
             const std::string head = "P6\n60000 60000\n255\n";
             b.insert(b.begin(), head.begin(), head.end());
             b.resize(head.size() + 30);
         },
         kTruncated},
        {"wbmp", [](Bytes& b) { b = {0, 0, 0x83, 0xD4, 0x60, 0x83, 0xD4, 0x60, 0xFF}; }, kTruncated},
    };
    const imageops::TImageBuffer picture = testing_support::Noise(24, 16, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const output::codecs::FormatEntry* codec = output::codecs::FindFormat(std::string("x.") + c.extension);
        ASSERT_TRUE(codec && codec->reader);
        Bytes file = std::string(c.extension) == "ppm" || !codec->writer ? Bytes{} : codec->writer(picture, {}, {});
        c.patch(file);
        try {
            codec->reader(file, {});
            ADD_FAILURE() << "read";
        } catch (const DecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }
}

}  // namespace
