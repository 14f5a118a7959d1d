#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "output/codecs/codec_types.h"
#include "output/codecs/netpbm.h"
#include "test_support.h"

namespace codec_test {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;
using output::codecs::Bytes;
using output::codecs::ByteView;
using output::codecs::DecodedImage;
using output::codecs::DecodeError;
using testing_support::SameImage;
using testing_support::Solid;

inline ByteView View(const Bytes& bytes) { return ByteView(bytes.data(), bytes.size()); }
inline ByteView View(const std::string& text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command; status receives the exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int rc = ::pclose(pipe);
        if (status) *status = rc;
    } else if (status) {
        *status = -1;
    }
    return out;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    testing_support::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The file decoded by ImageMagick as 8-bit RGB; an empty buffer when it could not.
inline TImageBuffer ReadWithImageMagick(const std::filesystem::path& file, const std::string& format = "") {
    int status = 0;
    const std::string ppm =
        RunCommand("convert '" + (format.empty() ? "" : format + ":") + file.string() + "[0]' -depth 8 ppm:-", &status);
    if (status != 0 || ppm.empty()) return {};
    try {
        return output::codecs::ReadNetpbm(View(ppm)).image;
    } catch (const DecodeError&) {
        return {};
    }
}

inline TImageBuffer Rgb(const TImageBuffer& image) { return imageops::ToRgb24(image); }

// A pf24RGB image of at most 16 colours in a pattern where every pixel is tied to x and y.
inline TImageBuffer FewColours(int width, int height) {
    static const TRGB kColours[16] = {{0, 0, 0},       {255, 255, 255}, {0, 0, 255},    {0, 255, 0},
                                      {255, 0, 0},     {10, 20, 30},    {200, 100, 50}, {1, 2, 3},
                                      {128, 128, 128}, {64, 0, 64},     {0, 64, 64},    {99, 99, 0},
                                      {250, 5, 120},   {33, 66, 99},    {17, 170, 17},  {255, 254, 253}};
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.RgbLine(y)[x] = kColours[(x / 3 + y * 5) % 16];
    return image;
}

// A pf1g checker-like pattern that differs in every row.
inline TImageBuffer Bilevel(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf1g);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 7 + y * 3) % 5 < 2) image.ScanLine(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return image;
}

// A smooth colour gradient: many colours, the hard case for palette reduction.
inline TImageBuffer Gradient(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] = TRGB{static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)),
                                       static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)),
                                       static_cast<std::uint8_t>((x + y) * 127 / std::max(1, width + height - 2))};
    return image;
}

// Mean absolute channel difference of two pf24RGB images of equal size.
inline double MeanDifference(const TImageBuffer& a, const TImageBuffer& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.Width() * 3; ++i) sum += std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
    return sum / (3.0 * a.Width() * a.Height());
}

// Every prefix of a valid file, and the file with each header byte flipped, either decodes or
// is refused with a DecodeError: nothing else may escape, and ASan sees any over-read.
// A pixel limit for the scope of a test, restored afterwards.
class ScopedPixelLimit {
public:
    explicit ScopedPixelLimit(std::int64_t pixels) : m_saved(imageops::PixelLimit()) {
        imageops::SetPixelLimit(pixels);
    }
    ~ScopedPixelLimit() { imageops::SetPixelLimit(m_saved); }

private:
    std::int64_t m_saved;
};

// Run-length formats may legitimately describe a large image in a few bytes; a small pixel
// limit keeps the mutated headers fast.
inline void ExpectRobust(const Bytes& valid, const std::function<DecodedImage(ByteView)>& decode,
                         std::size_t headerBytes = 64) {
    const ScopedPixelLimit limit(1 << 16);
    for (std::size_t length = 0; length < valid.size(); ++length) {
        Bytes prefix(valid.begin(), valid.begin() + length);  // own allocation: ASan catches over-reads
        try {
            decode(View(prefix));
        } catch (const DecodeError&) {
        }
    }
    for (std::size_t i = 0; i < std::min(headerBytes, valid.size()); ++i) {
        for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(valid[i] ^ 0x80)}) {
            Bytes changed = valid;
            changed[i] = value;
            try {
                decode(View(changed));
            } catch (const DecodeError&) {
            }
        }
    }
}

inline void PatchU16LE(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PatchU32LE(Bytes& b, std::size_t at, std::uint32_t v) {
    PatchU16LE(b, at, v & 0xFFFF);
    PatchU16LE(b, at + 2, v >> 16);
}
inline void PatchU16BE(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void PatchU32BE(Bytes& b, std::size_t at, std::uint32_t v) {
    PatchU16BE(b, at, v >> 16);
    PatchU16BE(b, at + 2, v & 0xFFFF);
}

// Expects a DecodeError whose message contains `reason`.
template <class F>
void ExpectRefused(F&& decode, const std::string& reason) {
    try {
        decode();
        ADD_FAILURE() << "decoded, expected refusal: " << reason;
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
}

// A PNG of one grey pixel whose header claims width x height: a few dozen bytes that no
// reader may answer by allocating the claimed image.
inline Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png.height = 1;
    png.format = PNG_FORMAT_GRAY;
    const std::uint8_t pixel = 0;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, &pixel, 0, nullptr);
    Bytes file(size);
    png_image_write_to_memory(&png, file.data(), &size, 0, &pixel, 0, nullptr);
    PatchU32BE(file, 16, width);
    PatchU32BE(file, 20, height);
    PatchU32BE(file, 29, static_cast<std::uint32_t>(crc32(0, file.data() + 12, 17)));  // the header's checksum
    return file;
}

}  // namespace codec_test
