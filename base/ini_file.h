#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace base {

// A settings file that cannot be written, with the message the user sees.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI file with the classic profile-file rules: section and key names match
// case-insensitively; a read of a missing file, section or key gives the default; a write
// updates the key in place, keeps every other line and its order, appends a missing key at the
// end of its section and a missing section at the end of the file. Every call reads (and a
// write rewrites) the file, so no file stays open between calls.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& Path() const { return m_path; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // A value that is not an integer reads as the default.
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Keys and values of a section in file order, read in one pass (for sections of many keys).
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Throws FileError "Cannot create file %s" when the file cannot be written, and "Cannot open
    // file %s" when it exists but cannot be read (its other lines would be lost).
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Writes several keys of one section in one rewrite, each by the rules of WriteString, so
    // a long list either lands whole or not at all.
    void WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    std::vector<std::string> ReadLines() const;
    std::vector<std::string> ReadLinesForUpdate() const;
    void WriteLines(const std::vector<std::string>& lines) const;

    std::filesystem::path m_path;
};

}  // namespace base
