#pragma once

// Shared by the library codec and image IO tests.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imageops/image_buffer.h"
#include "output/codecs/codec_types.h"
#include "test_support.h"

namespace io_test {

// Red = x, green = y, blue constant: every pixel names its position.
inline imageops::TImageBuffer Gradient(int width, int height) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] = imageops::TRGB{128, static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)),
                                                 static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1))};
    return image;
}

// At most `colours` distinct colours (spread over the range), in a reproducible pattern.
inline imageops::TImageBuffer FewColours(int width, int height, int colours, bool grey = false) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = (x * 7 + y * 13 + x * y) % colours;
            const auto v = static_cast<std::uint8_t>(i * 255 / std::max(1, colours - 1));
            image.RgbLine(y)[x] =
                grey ? imageops::TRGB{v, v, v}
                     : imageops::TRGB{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i * 37)};
        }
    return image;
}

inline imageops::TImageBuffer Bilevel(int width, int height) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf1g);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 3 == 0 || x == y) image.ScanLine(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    return image;
}

// An alpha plane with every value 0..255 somewhere.
inline void AddAlphaRamp(imageops::TImageBuffer& image) {
    imageops::TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            alpha.ScanLine(y)[x] = static_cast<std::uint8_t>((x * 31 + y * 17) & 255);
    alpha.SetFull(false);
}

inline void Save(const std::filesystem::path& path, const output::codecs::Bytes& bytes) {
    testing_support::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline output::codecs::Bytes Load(const std::filesystem::path& path) {
    const std::string text = testing_support::ReadFile(path);
    return output::codecs::Bytes(text.begin(), text.end());
}

// Whether a command-line tool is installed.
inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; true when it exits 0.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace io_test
