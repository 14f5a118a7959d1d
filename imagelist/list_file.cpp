#include "imagelist/list_file.h"

#include <fstream>
#include <iterator>

#include "base/atomic_write.h"
#include "base/ini_file.h"

namespace imagelist {

void SaveListFile(const std::filesystem::path& path, const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry + "\r\n";
    if (!base::WriteFileAtomically(path, text)) throw base::FileError("Cannot create file " + path.string());
}

std::vector<std::string> LoadListFile(const std::filesystem::path& path) {
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, error)) throw base::FileError("Cannot open file " + path.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw base::FileError("Cannot open file " + path.string());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace imagelist
