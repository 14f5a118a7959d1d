#pragma once

#include <filesystem>
#include <string>

#include "imageops/image_buffer.h"

namespace testing_support {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A pf24RGB image of one colour.
imageops::TImageBuffer Solid(int width, int height, imageops::TRGB colour);
// A pf24RGB image of reproducible noise.
imageops::TImageBuffer Noise(int width, int height, unsigned seed);
// Maximum channel difference of two images of equal size and format; -1 when they differ in
// size or format.
int MaxDifference(const imageops::TImageBuffer& a, const imageops::TImageBuffer& b);

// The third-party test images (PngSuite, bmpsuite): tests/data, or PHOTERRA_CORPUS_DIR.
std::filesystem::path CorpusFolder();

}  // namespace testing_support
