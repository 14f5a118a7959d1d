/*
 * Reads a settings file in full and turns a read failure into the reason the user is shown; for
 * INI files it also refuses text with no section header or with an unfinished last line. ReadAll
 * is shared by both checks and gives an empty reason for a file that does not exist, so a missing
 * file never produces a warning. DamagedIniReason runs its content checks only after a successful
 * read of text that is not blank, and UnreadableSettingsText wraps whichever reason came back into
 * the note.
 */
#include "base/settings_file_check.h"

#include <cerrno>
#include <string_view>

#include "base/input_file.h"

namespace base {
namespace {

// The whole file, or the reason it cannot be read; a missing file reads as empty.
std::string ReadAll(const std::filesystem::path& file, std::string& text) {
    const std::optional<InputFailure> failure = ReadInputFile(file, text, kSettingsFileLimit);
    // Only ENOENT is filtered out; any other failure, a folder included, keeps its reason.
    return failure && failure->error != ENOENT ? failure->reason : std::string();
}

bool HasSection(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // After leading blanks, a line counts as a section header when it starts with '[' and has
        // a ']' anywhere after it, e.g. "  [Main]" or even "[]".
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string_view::npos) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string UnreadableReason(const std::filesystem::path& file) {
    std::string text;
    return ReadAll(file, text);
}

std::string DamagedIniReason(const std::filesystem::path& file) {
    std::string text;
    std::string reason = ReadAll(file, text);
    // Text holding only spaces, tabs and line breaks is accepted like a missing file, which also
    // keeps text.back() below from being read on an empty string.
    if (!reason.empty() || text.find_first_not_of(" \t\r\n") == std::string::npos) return reason;
    if (!HasSection(text)) return "it holds no settings";
    // Every line this program writes ends in a line break.
    if (text.back() != '\n') return "it ends in the middle of a line";
    return {};
}

std::string UnreadableSettingsText(const std::filesystem::path& file, const std::string& reason) {
    return "Cannot read \"" + file.string() + "\": " + reason +
           ". The defaults are used instead; the file is left as it is until the settings are saved.";
}

}  // namespace base
