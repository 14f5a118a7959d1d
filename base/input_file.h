#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace base {

// Settings, presets, effect records and kernel files hold a few kilobytes; a file far larger
// than this is not one of them and is refused before it is read.
inline constexpr std::uint64_t kSettingsFileLimit = std::uint64_t{8} << 20;
// Image lists hold one path a line: a few hundred thousand paths fit.
inline constexpr std::uint64_t kListFileLimit = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// Why an input file was not read.
struct InputFailure {
    int error = 0;       // the system's error number (ENOENT, EACCES, EISDIR for a folder), or 0
    std::string reason;  // in words, starting in lower case: "it is a pipe, not a file"
};

// Reads a whole input file, which must be a regular file (a link to one is followed). Nothing
// ever waits or reads without end: a pipe (which may never be written), a device (/dev/zero
// never ends) or a socket is refused before it is opened, as are a folder and a file larger
// than `limit` bytes; the file is opened without blocking, in case it was swapped for a pipe
// meanwhile. Returns nullopt when `contents` holds the whole file.
std::optional<InputFailure> ReadInputFile(const std::filesystem::path& path, std::string& contents,
                                          std::uint64_t limit);
std::optional<InputFailure> ReadInputFile(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                                          std::uint64_t limit);

// Reads the first `atMost` bytes of an input file (all of a shorter one), refusing what
// ReadInputFile refuses except for the size.
std::optional<InputFailure> ReadInputFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                                               std::uint64_t atMost);

// The same reason with a capital first letter, to follow a full stop.
std::string CapitalisedReason(const InputFailure& failure);

}  // namespace base
