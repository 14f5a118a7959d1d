#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
// The names of a folder's entries, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);
// A file's permission bits (07777); a failing stat fails the test.
unsigned PermissionsOf(const std::filesystem::path& path);

// A pf24RGB image of one colour.
imageops::TImageBuffer Solid(int width, int height, imageops::TRGB colour);
// A pf24RGB image of reproducible noise.
imageops::TImageBuffer Noise(int width, int height, unsigned seed);

// Where two pictures differ, in words: a size or format mismatch, or how many values lie
// further apart than the tolerance and the first of the largest differences, with its x, y,
// channel and plane (colour or alpha; a missing alpha plane reads as opaque 255). Empty when
// they are the same within the tolerance. Pixels compare byte for byte (bits for pf1g, indexes
// for pf8p).
std::string ImageDifference(const imageops::TImageBuffer& actual, const imageops::TImageBuffer& expected,
                            int tolerance = 0);

// ImageDifference for EXPECT_TRUE and ASSERT_TRUE, which print its words on failure.
inline ::testing::AssertionResult SameImage(const imageops::TImageBuffer& actual,
                                            const imageops::TImageBuffer& expected, int tolerance = 0) {
    const std::string difference = ImageDifference(actual, expected, tolerance);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

// The third-party test images (PngSuite, bmpsuite): tests/data, or PHOTERRA_CORPUS_DIR.
std::filesystem::path CorpusFolder();

}  // namespace testing_support
