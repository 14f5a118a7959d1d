#include "imagelist/folder_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace imagelist {
namespace {

constexpr std::array<std::string_view, 45> kFolderScanExtensions = {
    ".jpg",  ".jpeg", ".jpe", ".jif", ".bmp",  ".dib", ".rle", ".gif", ".png", ".pcx", ".dcx",   ".tif",
    ".tiff", ".fax",  ".g3n", ".g3f", ".xif",  ".ico", ".cur", ".wmf", ".emf", ".tga", ".targa", ".vda",
    ".icb",  ".vst",  ".pix", ".pxm", ".wbmp", ".jp2", ".j2k", ".jpc", ".j2c", ".psd", ".crw",   ".cr2",
    ".nef",  ".raw",  ".pef", ".raf", ".x3f",  ".bay", ".orf", ".srf", ".mrw"};

constexpr std::array<std::string_view, 5> kDropExtensions = {".jpg", ".bmp", ".png", ".psd", ".gif"};

using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> IdOf(const std::filesystem::path& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0) return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

struct ScanState {
    bool includeSubfolders;
    std::set<FolderId> visited;  // a folder reached twice (bind mounts) is scanned once
};

void Scan(const std::filesystem::path& folder, ScanState& state, std::vector<std::string>& entries) {
    const std::optional<FolderId> id = IdOf(folder);
    if (!id || !state.visited.insert(*id).second) return;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            // A link to a folder may lead anywhere (up to the root): only real subfolders
            // are entered.
            if (name.find('.') == std::string::npos && state.includeSubfolders && !it->is_symlink(typeError))
                Scan(folder / name, state, entries);
        } else if (FolderScanAccepts(LowerExtension(name))) {
            entries.push_back((folder / name).string());
        }
    }
}

}  // namespace

std::string LowerExtension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool FolderScanAccepts(std::string_view lowerExtension) {
    return std::find(kFolderScanExtensions.begin(), kFolderScanExtensions.end(), lowerExtension) !=
           kFolderScanExtensions.end();
}

bool DropAccepts(std::string_view lowerExtension) {
    return std::find(kDropExtensions.begin(), kDropExtensions.end(), lowerExtension) != kDropExtensions.end();
}

void ScanFolder(const std::filesystem::path& folder, bool includeSubfolders, std::vector<std::string>& entries,
                const std::filesystem::path& skipped) {
    ScanState state{includeSubfolders, {}};
    // The skipped folder counts as scanned already, unless it is the folder itself (converting
    // a folder in place).
    const std::optional<FolderId> skip = IdOf(skipped);
    if (skip && skip != IdOf(folder)) state.visited.insert(*skip);
    Scan(folder, state, entries);
}

}  // namespace imagelist
