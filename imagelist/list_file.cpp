/*
 * Saves an image list as text, each entry followed by CR LF and written in one atomic step. Loads
 * one back through a size-limited read, splits it into lines and resolves relative lines against
 * the list file's folder.
 */
#include "imagelist/list_file.h"

#include <optional>

#include "base/atomic_write.h"
#include "base/ini_file.h"
#include "base/input_file.h"

namespace imagelist {

void SaveListFile(const std::filesystem::path& path, const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry + "\r\n";
    if (!base::WriteFileAtomically(path, text)) throw base::FileError("Cannot create file " + path.string());
}

std::vector<std::string> LoadListFile(const std::filesystem::path& path) {
    std::string text;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, text, base::kListFileLimit))
        throw base::FileError("Cannot open file " + path.string() + ": " + failure->reason);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // A CR LF pair counts as one break, so it leaves no empty line between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a break is still kept, and text ending in a break adds no empty entry:
    // "a\r\n\nb" gives "a", "" and "b".
    if (start < text.size()) lines.push_back(text.substr(start));
    // A list moved together with its pictures keeps working wherever it is opened from.
    const std::filesystem::path folder = path.parent_path();
    for (std::string& line : lines)
        if (!line.empty() && std::filesystem::path(line).is_relative()) line = (folder / line).string();
    return lines;
}

}  // namespace imagelist
