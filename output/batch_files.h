#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace output {

// A file on disk, however its path is spelt (links, case-folding file systems).
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileKey&) const = default;
};

// The file at the path, where there is one.
std::optional<FileKey> KeyOf(const std::filesystem::path& path);
bool SameFile(const std::optional<FileKey>& a, const std::optional<FileKey>& b);

// A path as the file system resolves it, so two spellings of one file compare equal.
std::filesystem::path Identity(const std::filesystem::path& path);

// Each source file of a run that exists, with the last entry that reads it.
std::map<FileKey, int> LastReaders(const std::vector<std::string>& sources);

// Why entry `index` of a run must not replace the existing file at `target`, or empty: the file
// is a source that a later entry has still to read, or it is write-protected.
std::string ReplaceRefusal(const std::filesystem::path& target, const std::map<FileKey, int>& lastReaders, int index);

}  // namespace output
