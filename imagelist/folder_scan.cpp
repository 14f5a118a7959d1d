#include "imagelist/folder_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "imagelist/natural_order.h"

namespace imagelist {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> IdOf(const std::filesystem::path& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0) return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

struct ScanState {
    bool includeSubfolders;
    const ExtensionFilter& takes;
    std::set<FolderId> visited;  // a folder reached twice (bind mounts) is scanned once
};

void Scan(const std::filesystem::path& folder, ScanState& state, std::vector<std::string>& entries) {
    const std::optional<FolderId> id = IdOf(folder);
    if (!id || !state.visited.insert(*id).second) return;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    std::vector<std::filesystem::directory_entry> found;
    for (; !error && it != end; it.increment(error)) found.push_back(*it);
    // In reading order (img2 before img10) rather than the file system's, which differs
    // between file systems and after every copy.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return NaturalLess(a.path().filename().string(), b.path().filename().string());
    });
    for (const std::filesystem::directory_entry& entry : found) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            // A link to a folder may lead anywhere (up to the root): only real subfolders
            // are entered.
            if (name.find('.') == std::string::npos && state.includeSubfolders && !entry.is_symlink(typeError))
                Scan(folder / name, state, entries);
        } else if (state.takes(LowerExtension(name))) {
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

void ScanFolder(const std::filesystem::path& folder, bool includeSubfolders, const ExtensionFilter& takes,
                std::vector<std::string>& entries, const std::filesystem::path& skipped) {
    ScanState state{includeSubfolders, takes, {}};
    // The skipped folder counts as scanned already, unless it is the folder itself (converting
    // a folder in place).
    const std::optional<FolderId> skip = IdOf(skipped);
    if (skip && skip != IdOf(folder)) state.visited.insert(*skip);
    Scan(folder, state, entries);
}

}  // namespace imagelist
