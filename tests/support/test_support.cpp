/*
 * Holds the shared test helpers: a temporary folder that its destructor takes down, whole-file
 * reads and writes, sorted folder listings, permission bits through stat, solid or seeded-noise
 * pf24RGB pictures, and where the corpus lives.
 */
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern is copied into a writable
    // buffer that ends in a NUL.
    std::string pattern = (std::filesystem::temp_directory_path() / "photerra-test.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    m_path = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The owner first gets full rights on the folder itself back, and every error is ignored, so
    // the destructor does not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned PermissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return info.st_mode & 07777;
}

imageops::TImageBuffer Solid(int width, int height, imageops::TRGB colour) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.RgbLine(y)[x] = colour;
    return image;
}

imageops::TImageBuffer Noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    // The braced list draws the three channels in member order, so a seed gives the same picture
    // on every run; each draw keeps only its low byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                   static_cast<std::uint8_t>(random())};
    return image;
}

std::filesystem::path CorpusFolder() {
    if (const char* dir = std::getenv("PHOTERRA_CORPUS_DIR")) return dir;
    return std::filesystem::path(PHOTERRA_TEST_SOURCE_DIR) / "data";
}

}  // namespace testing_support
