#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace base {
namespace {

InputFailure SystemFailure(int error) { return {error, std::strerror(error)}; }

// A file that is not a regular one, in words; nullopt for a regular file.
std::optional<InputFailure> KindFailure(const struct stat& info) {
    const mode_t type = info.st_mode & S_IFMT;
    if (type == S_IFREG) return std::nullopt;
    if (type == S_IFDIR) return InputFailure{EISDIR, "it is a folder"};
    if (type == S_IFIFO) return InputFailure{0, "it is a pipe, not a file"};
    if (type == S_IFSOCK) return InputFailure{0, "it is a socket, not a file"};
    if (type == S_IFCHR || type == S_IFBLK) return InputFailure{0, "it is a device, not a file"};
    return InputFailure{0, "it is not a plain file"};
}

std::string SizeText(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Reads the file up to `atMost` bytes; a file larger than `limit` is refused.
template <class Buffer>
std::optional<InputFailure> ReadInto(const std::filesystem::path& path, Buffer& contents, std::uint64_t limit,
                                     std::uint64_t atMost) {
    contents.clear();
    // A device is not even opened: opening some has effects of its own (a tape rewinds, a
    // watchdog starts).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return SystemFailure(errno);
    if (std::optional<InputFailure> kind = KindFailure(info)) return kind;
    // O_NONBLOCK: should the file have become a pipe meanwhile, opening it for reading would
    // otherwise wait for a writer, possibly for ever; a regular file ignores the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SystemFailure(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return SystemFailure(errno);
    if (std::optional<InputFailure> kind = KindFailure(info)) return kind;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit)
        return InputFailure{EFBIG, "it is larger than " + SizeText(limit) + ", far more than such a file holds"};
    // A regular file is read up to the size it had when opened: one that keeps growing while
    // it is read (a log being written) still ends.
    contents.resize(static_cast<std::size_t>(std::min(size, atMost)));
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(contents.data()) + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            contents.clear();
            return SystemFailure(error);
        }
        if (n == 0) break;  // it shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    contents.resize(done);
    return std::nullopt;
}

}  // namespace

std::optional<InputFailure> ReadInputFile(const std::filesystem::path& path, std::string& contents,
                                          std::uint64_t limit) {
    return ReadInto(path, contents, limit, kNoSizeLimit);
}

std::optional<InputFailure> ReadInputFile(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                                          std::uint64_t limit) {
    return ReadInto(path, contents, limit, kNoSizeLimit);
}

std::optional<InputFailure> ReadInputFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                                               std::uint64_t atMost) {
    return ReadInto(path, contents, kNoSizeLimit, atMost);
}

std::string CapitalisedReason(const InputFailure& failure) {
    std::string text = failure.reason;
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace base
