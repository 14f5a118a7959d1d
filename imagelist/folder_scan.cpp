#include "imagelist/folder_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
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

void Scan(const std::filesystem::path& folder, bool includeSubfolders, std::vector<std::string>& entries,
          std::set<FolderId>& visited) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second) return;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (name.find('.') == std::string::npos && includeSubfolders)
                Scan(folder / name, includeSubfolders, entries, visited);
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

void ScanFolder(const std::filesystem::path& folder, bool includeSubfolders, std::vector<std::string>& entries) {
    std::set<FolderId> visited;
    Scan(folder, includeSubfolders, entries, visited);
}

}  // namespace imagelist
