#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace base {
namespace {

constexpr std::string_view kPrefix = ".photerra-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kRandomLength = 12;
constexpr std::size_t kCheckLength = 16;  // hexadecimal digits of 64 bits
constexpr std::size_t kNameLength = kPrefix.size() + kRandomLength + 1 + kCheckLength + kSuffix.size();

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// FNV-1a over the random part and the inode number, finished with a 64-bit mixer, so that
// neighbouring inodes give unrelated values. Stored names depend on it: never change it.
std::uint64_t CheckValue(std::string_view random, std::uint64_t inode) {
    std::uint64_t h = 0xcbf29ce484222325u;
    const auto add = [&h](unsigned char byte) { h = (h ^ byte) * 0x100000001b3u; };
    for (const char c : random) add(static_cast<unsigned char>(c));
    for (int shift = 0; shift < 64; shift += 8) add(static_cast<unsigned char>(inode >> shift));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53u;
    return h ^ (h >> 33);
}

std::string Hex(std::uint64_t value) {
    char text[kCheckLength + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Whether the name is TemporaryNameFor(inode) of this very inode.
bool NamesInode(std::string_view name, std::uint64_t inode) {
    if (!IsTemporaryName(name)) return false;
    const std::string_view random = name.substr(kPrefix.size(), kRandomLength);
    const std::string_view check = name.substr(kPrefix.size() + kRandomLength + 1, kCheckLength);
    return check == Hex(CheckValue(random, inode));
}

// Renames without replacing an existing file: false with errno EEXIST when `to` exists. Where
// the file system has no such rename, a hard link does the same; where it has no hard links
// either, a test just before the rename is the best there is.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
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
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A named temporary where there are no unnamed files. It is created under a name of the right
// shape whose check value fits no inode, and renamed once its inode is known.
int OpenNamed(const std::filesystem::path& folder, std::filesystem::path& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path provisional = folder / TemporaryNameFor(0);
        const int fd = ::open(provisional.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        struct stat info {};
        for (int again = 0; again < 100 && ::fstat(fd, &info) == 0; ++again) {
            name = folder / TemporaryNameFor(info.st_ino);
            if (RenameNoReplace(provisional, name)) return fd;
            if (errno != EEXIST) break;
        }
        const int error = errno;
        ::close(fd);
        ::unlink(provisional.c_str());
        errno = error;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

// A replacing file takes over the permission bits of the file it replaces, and its owner and
// group as far as the process may set them (root may; others may at most pick a group of
// their own). The owner goes first: changing it clears set-id bits.
void TakeAttributesOf(const std::filesystem::path& target, int fd) {
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give the file away: the group alone where we may, else it stays ours.
        [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    int fd = OpenUnnamed(FolderOf(m_target));
    // File systems without unnamed files say so in one of these ways.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd = OpenNamed(FolderOf(m_target), m_temporary);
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

// Gives the unnamed file its temporary name, still locked, so that a rename has a source.
bool AtomicFile::GiveTemporaryName() {
    if (!m_temporary.empty()) return true;
    const int fd = ::fileno(m_stream);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = FolderOf(m_target) / TemporaryNameFor(info.st_ino);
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

bool AtomicFile::PlaceKeepingExisting() {
    if (!m_temporary.empty()) return RenameNoReplace(m_temporary, m_target);
    // The unnamed file gets the target's name directly: a link never replaces.
    const int fd = ::fileno(m_stream);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    if (::linkat(fd, "", AT_FDCWD, m_target.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    // Linking failed for another reason (a file system that cannot link an open file): by way
    // of a temporary name.
    return GiveTemporaryName() && RenameNoReplace(m_temporary, m_target);
}

bool AtomicFile::PlaceReplacing() {
    TakeAttributesOf(m_target, ::fileno(m_stream));
    return GiveTemporaryName() && ::rename(m_temporary.c_str(), m_target.c_str()) == 0;
}

bool AtomicFile::Commit(Placement placement) {
    if (!m_stream) {
        errno = EBADF;
        return false;
    }
    errno = 0;
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream) != 0) {
        if (errno == 0) errno = EIO;
        return false;
    }
    if (!(placement == Placement::Replace ? PlaceReplacing() : PlaceKeepingExisting())) return false;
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

bool IsWriteProtected(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return (info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

std::string TemporaryNameFor(std::uint64_t inode) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string unique(kRandomLength, 'x');
    for (char& c : unique) c = kLetters[random() % (sizeof kLetters - 1)];
    std::string name(kPrefix);
    name += unique;
    name += '-';
    name += Hex(CheckValue(unique, inode));
    name += kSuffix;
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kNameLength || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    const std::string_view random = name.substr(kPrefix.size(), kRandomLength);
    const std::string_view check = name.substr(kPrefix.size() + kRandomLength + 1, kCheckLength);
    for (const char c : random)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    for (const char c : check)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return name[kPrefix.size() + kRandomLength] == '-';
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
    int removed = 0;
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path path = it->path();
        const std::string name = path.filename().string();
        if (!IsTemporaryName(name)) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        const auto changed = std::filesystem::last_write_time(path, ignored);
        if (ignored || now - changed < minimumAge) continue;
        // Non-blocking, so that a FIFO put under such a name cannot hold the run.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // Ours only when the name was made for this inode; stale only when no writer holds the
        // lock; and the file must still be the one named.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && NamesInode(name, opened.st_ino) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace base
