/*
 * Writes a file through a temporary sibling so the target is replaced only in one step. AtomicFile
 * creates the temporary with mkstemps and hands out a stdio stream. Commit closes the stream and
 * renames the temporary over the target. The destructor removes any temporary that was never
 * renamed. WriteFileAtomically runs this sequence for one buffer and turns the constructor's
 * system_error into false.
 */
#include "app/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace app {

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    // A dot name with a .part suffix: hidden, and never mistaken for an image by a scan.
    std::string pattern = (m_target.parent_path() / ("." + m_target.filename().string() + ".XXXXXX.part")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 5 tells mkstemps that the last five characters, ".part", are a suffix, so only the
    // XXXXXX before them is replaced.
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), m_target.string());
    m_temporary = name.data();
    // mkstemps creates 0600; give the file the permissions a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    m_stream = ::fdopen(fd, "wb");
    // A constructor that throws runs no destructor, so the descriptor and the temporary are
    // released here by hand before rethrowing with the saved errno.
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        std::filesystem::remove(m_temporary);
        throw std::system_error(error, std::generic_category(), m_target.string());
    }
}

AtomicFile::~AtomicFile() {
    if (m_stream) std::fclose(m_stream);
    if (!m_temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
}

bool AtomicFile::Commit() {
    if (!m_stream) return false;
    // ferror must be read before fclose ends the stream; a buffered write that only fails when
    // flushed shows up as a nonzero fclose instead.
    const bool written = std::ferror(m_stream) == 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (!written || !closed) return false;
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) return false;
    // Cleared only after a successful rename, so the destructor then leaves the new target alone.
    m_temporary.clear();
    return true;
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

}  // namespace app
