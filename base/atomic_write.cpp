#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

namespace base {
namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kUniqueLength = 6;

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string TemporaryName(const std::filesystem::path& target) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string unique(kUniqueLength, 'x');
    for (char& c : unique) c = kLetters[random() % (sizeof kLetters - 1)];
    std::string name(1, '.');
    name += target.filename().string();
    name += '.';
    name += unique;
    name += kSuffix;
    return name;
}

// An unnamed file in the folder, or -1 with errno set. Created with the permissions a plain
// create would give.
int OpenUnnamed(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
    // Naming the file later goes through /proc; without it, a named temporary is used.
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int OpenNamed(const std::filesystem::path& target, std::filesystem::path& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = FolderOf(target) / TemporaryName(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    int fd = OpenUnnamed(FolderOf(m_target));
    // File systems without unnamed files say so in one of these ways.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd = OpenNamed(m_target, m_temporary);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), m_target.string());
    ::flock(fd, LOCK_EX);  // ours alone: it cannot block
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
        throw std::system_error(error, std::generic_category(), m_target.string());
    }
}

AtomicFile::~AtomicFile() {
    if (m_stream) std::fclose(m_stream);
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

// Gives the unnamed file its temporary name, still locked, so that the rename has a source.
bool AtomicFile::Publish() {
    if (!m_temporary.empty()) return true;
    const int fd = ::fileno(m_stream);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = FolderOf(m_target) / TemporaryName(m_target);
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) linked = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_temporary = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool AtomicFile::Commit() {
    if (!m_stream) return false;
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream) != 0) return false;
    if (!Publish()) return false;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return false;
    m_temporary.clear();
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    return closed;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    try {
        AtomicFile file(target);
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) return false;
        return file.Commit();
    } catch (const std::system_error&) {
        return false;
    }
}

bool IsTemporaryName(std::string_view name) {
    // "." + at least one character + "." + six letters or digits + ".part"
    const std::size_t tail = 1 + kUniqueLength + kSuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kSuffix)) return false;
    const std::string_view unique = name.substr(name.size() - kSuffix.size() - kUniqueLength, kUniqueLength);
    if (name[name.size() - tail] != '.') return false;
    for (const char c : unique)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
    int removed = 0;
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path path = it->path();
        if (!IsTemporaryName(path.filename().string())) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        const auto changed = std::filesystem::last_write_time(path, ignored);
        if (ignored || now - changed < minimumAge) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // The lock is free only when the writer is gone; the file must still be the one named.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace base
