/*
 * Reads and rewrites an INI settings file as a vector of its lines, keeping no state between calls
 * but the path. Each read loads the whole file with ReadLines, finds the section with FindSection
 * and scans its lines with Entry. Each write loads the lines with ReadLinesForUpdate, which
 * refuses a file that exists but cannot be read, edits the vector and hands it to WriteLines,
 * which replaces the file through WriteFileAtomically. StoredValue and Entry are paired so that a
 * value's edge blanks and enclosing quotes survive a write and a read.
 */
#include "base/ini_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_map>

#include "base/atomic_write.h"
#include "base/input_file.h"
#include "base/settings_file_check.h"
#include "base/text_convert.h"

namespace base {
namespace {

// '\0' counts as blank, so a stray NUL at either end of a line or value is trimmed like a space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

bool IsQuoted(std::string_view value) {
    // A lone quote (size 1) is not quoted; the closing mark must match the opening one, so "a' is
    // left as it is.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Lower-cased names are the map keys in WriteStrings, so that lookup matches the way SameName
// compares.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "[name]" → name; otherwise nullopt-like empty flag.
bool SectionHeader(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    // Text after the first ']' is ignored, so "[a] ; note" names section a; "[]" names the empty
    // section.
    if (t.size() < 2 || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(std::string_view(t).substr(1, close - 1));
    return true;
}

// "key=value" → key and value; comment and blank lines are not entries.
bool Entry(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    // Lines starting with ';' are comments; a line starting with '[' is never an entry, even if it
    // holds '=' without being a valid header.
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    const std::size_t eq = t.find('=');
    // A line without '=' is skipped; "=x" is still an entry, with an empty key.
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(t).substr(0, eq));
    value = Trim(std::string_view(t).substr(eq + 1));
    // A value in matching quotes loses them, as profile files do.
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    return true;
}

// The text stored for a value: reads trim blanks and drop one pair of enclosing quotes, so a
// value that would lose either (a rename text ending in a space, a quoted watermark text) is
// stored inside a further pair of quotes and reads back as written.
std::string StoredValue(const std::string& value) {
    // Examples: " x" is stored as "\" x\"", which Entry trims and unquotes back to " x"; "\"hi\""
    // is stored as "\"\"hi\"\"", and one pair is dropped on reading.
    const bool changedByRead = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    return changedByRead ? "\"" + value + "\"" : value;
}

// Index range [begin, end) of a section's lines after its header; begin = npos if missing.
struct SectionSpan {
    // Index of the section's header line, or npos when the section is missing; end is one past its
    // last line.
    std::size_t header = std::string::npos;
    std::size_t end = 0;
};

SectionSpan FindSection(const std::vector<std::string>& lines, const std::string& section) {
    SectionSpan span;
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!SectionHeader(lines[i], name)) continue;
        // Only the first header with the name is used; the section ends at the next header of any
        // name, so a later duplicate section is never read or written.
        if (span.header != std::string::npos) {
            span.end = i;
            return span;
        }
        if (SameName(name, section)) span.header = i;
    }
    // For the last section of the file, for example "[b]" in "[a]","x=1","[b]","y=2", the header
    // is 2 and the end is 4.
    span.end = lines.size();
    return span;
}

}  // namespace

// A file that cannot be read (missing, a pipe, far too large) has no lines: every read gives
// its default.
std::vector<std::string> IniFile::ReadLines() const {
    std::vector<std::string> lines;
    std::string text;
    // ReadInputFile returns a failure when it could not read the file, so a missing or refused
    // file gives no lines.
    if (ReadInputFile(m_path, text, kSettingsFileLimit)) return lines;
    std::size_t start = 0;
    // A final newline adds no empty line: "a\n\nb\n" splits into "a", "", "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only one trailing '\r' is removed, so CRLF files read like LF ones; WriteLines writes LF
        // only.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A rewrite keeps every line it does not change, so it must first have read them all: a file
// that exists but cannot be read is refused rather than replaced by the few keys written.
std::vector<std::string> IniFile::ReadLinesForUpdate() const {
    // A non-empty reason from UnreadableReason stops the update before ReadLines could return an
    // empty vector for an unreadable file.
    if (!UnreadableReason(m_path).empty()) throw FileError("Cannot open file " + m_path.string());
    return ReadLines();
}

void IniFile::WriteLines(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (!WriteFileAtomically(m_path, text)) throw FileError("Cannot create file " + m_path.string());
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
    const std::vector<std::string> lines = ReadLines();
    const SectionSpan span = FindSection(lines, section);
    if (span.header == std::string::npos) return fallback;
    std::string k, v;
    for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (Entry(lines[i], k, v) && SameName(k, key)) return v;
    return fallback;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    // The value is read as text and converted here, so a non-integer or missing value gives the
    // fallback.
    return StrToIntDef(ReadString(section, key, ""), fallback);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    // Any non-zero integer reads as true; the fallback goes in as 1 or 0, so a value that is not
    // an integer gives the fallback itself.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const std::string& section) const {
    return FindSection(ReadLines(), section).header != std::string::npos;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    const std::vector<std::string> keys = ReadSection(section);
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameName(k, key); });
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    const std::vector<std::string> lines = ReadLines();
    const SectionSpan span = FindSection(lines, section);
    std::vector<std::string> keys;
    if (span.header == std::string::npos) return keys;
    std::string k, v;
    for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (Entry(lines[i], k, v)) keys.push_back(k);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(const std::string& section) const {
    const std::vector<std::string> lines = ReadLines();
    const SectionSpan span = FindSection(lines, section);
    std::vector<std::pair<std::string, std::string>> values;
    if (span.header == std::string::npos) return values;
    std::string k, v;
    for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (Entry(lines[i], k, v)) values.emplace_back(k, v);
    return values;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    WriteStrings(section, {{key, value}});
}

void IniFile::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> lines = ReadLinesForUpdate();
    SectionSpan span = FindSection(lines, section);
    if (span.header == std::string::npos) {
        // A missing section is added at the end of the file, and its new keys then follow the
        // header directly.
        lines.push_back("[" + section + "]");
        span.header = lines.size() - 1;
        span.end = lines.size();
    }
    // Existing keys by name; the first of duplicate keys is the one reads see, so it is the
    // one updated.
    std::unordered_map<std::string, std::size_t> existing;
    // New keys go after the section's last entry rather than at span.end, so comments and blank
    // lines that close the section stay below them.
    std::size_t lastEntry = span.header;
    std::string k, v;
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (!Entry(lines[i], k, v)) continue;
        // emplace keeps the first index of a duplicate key, which is the line ReadString returns.
        existing.emplace(LowerCase(k), i);
        lastEntry = i;
    }
    std::vector<std::string> appended;
    std::unordered_map<std::string, std::size_t> appendedAt;
    for (const auto& [key, value] : entries) {
        std::string entry = key + "=" + StoredValue(value);
        const std::string name = LowerCase(key);
        if (const auto found = existing.find(name); found != existing.end()) {
            lines[found->second] = std::move(entry);
        } else if (const auto again = appendedAt.find(name); again != appendedAt.end()) {
            appended[again->second] = std::move(entry);
        } else {
            appendedAt.emplace(name, appended.size());
            appended.push_back(std::move(entry));
        }
    }
    // Inserting after all replacements keeps the indices in existing valid, since every replaced
    // line lies at or before lastEntry.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), appended.begin(), appended.end());
    WriteLines(lines);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(const std::string& section) {
    std::vector<std::string> lines = ReadLinesForUpdate();
    const SectionSpan span = FindSection(lines, section);
    // A missing section leaves the file untouched and does not create it.
    if (span.header == std::string::npos) return;
    // The erase runs from the header to the next header, so blank and comment lines at the end of
    // the section go with it.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header),
                lines.begin() + static_cast<std::ptrdiff_t>(span.end));
    WriteLines(lines);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<std::string> lines = ReadLinesForUpdate();
    const SectionSpan span = FindSection(lines, section);
    if (span.header == std::string::npos) return;
    std::string k, v;
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        // Only the first matching line is removed, which leaves a duplicate key below it to be
        // read next; the file is written only when a key was found.
        if (Entry(lines[i], k, v) && SameName(k, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            WriteLines(lines);
            return;
        }
    }
}

}  // namespace base
