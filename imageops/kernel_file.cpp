/*
 * Loads and saves the kernel files through the little-endian helpers. Loading reads the whole file
 * under the settings size limit and fills the kernel only after the length and header pass. Saving
 * builds the full record in memory and writes it in a single atomic call.
 */
#include "imageops/kernel_file.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/atomic_write.h"
#include "base/ini_file.h"
#include "base/input_file.h"
#include "imageops/le_bytes.h"

namespace imageops {
namespace {

constexpr unsigned char kHeader[3] = {1, 3, 3};
// Three header bytes plus ten 4-byte values make 43. Longer files still load, and any bytes past
// 43 are ignored.
constexpr std::size_t kFileSize = 3 + 10 * 4;

}  // namespace

bool LoadKernelFile(const std::filesystem::path& path, TConvKernel& kernel) {
    std::string file;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, file, base::kSettingsFileLimit))
        throw base::FileError("Cannot open file " + path.string() + ": " + failure->reason);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    // The length is checked before the header compare, so std::equal never reads past a short
    // buffer.
    if (file.size() < kFileSize || !std::equal(kHeader, kHeader + 3, bytes)) return false;
    const unsigned char* p = bytes + 3;
    for (auto& row : kernel.values)
        for (std::int32_t& v : row) {
            v = GetInt32(p);
            p += 4;
        }
    kernel.divisor = GetInt32(p);
    return true;
}

void SaveKernelFile(const std::filesystem::path& path, const TConvKernel& kernel) {
    std::string bytes(reinterpret_cast<const char*>(kHeader), 3);
    for (const auto& row : kernel.values)
        for (std::int32_t v : row) PutInt32(bytes, v);
    PutInt32(bytes, kernel.divisor);
    if (!base::WriteFileAtomically(path, bytes)) throw base::FileError("Cannot create file " + path.string());
}

}  // namespace imageops
