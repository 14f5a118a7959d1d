#include "output/image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <optional>
#include <system_error>

#include "base/atomic_write.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/decode_isolation.h"

namespace output {
namespace {

using codecs::Bytes;

std::string ExtensionText(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension.empty() ? "without an extension" : "with the extension \"" + extension + "\"";
}

// The whole file; FileIOError "Cannot open file" when it cannot be opened or read.
Bytes ReadWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileIOError(CannotOpenText(path, errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileIOError(CannotOpenText(path, errno));
    if (S_ISDIR(info.st_mode)) throw FileIOError(CannotOpenText(path, EISDIR));
    Bytes bytes;
    bytes.reserve(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
    std::uint8_t chunk[1 << 16];
    // Reads until the end rather than trusting st_size: special files report 0.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw FileIOError(CannotOpenText(path, errno));
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileIOError(CannotOpenText(path, errno));
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}  // namespace

void TImageIO::Abort(std::string reason) {
    m_aborting = true;
    m_reason = std::move(reason);
}

void TImageIO::LoadFromFile(const std::filesystem::path& path) {
    m_aborting = false;
    m_reason.clear();
    const codecs::CodecEntry* codec = codecs::FindCodec(path);
    if (!codec || !codec->reader) return Abort("Files " + ExtensionText(path) + " cannot be read");

    Progress(0);
    const Bytes file = ReadWholeFile(path);
    if (file.empty()) return Abort("The file is empty");
    codecs::DecodedImage decoded;
    try {
        decoded = codecs::Decode(codec->reader, file, OnProgress);
    } catch (const std::bad_alloc&) {
        return Abort("Not enough memory to read \"" + path.string() + "\"");
    } catch (const std::exception& error) {  // DecodeError, ImageError, a library's own (GDCM)
        return Abort(error.what());
    }
    m_view.Bitmap() = std::move(decoded.image);
    Params.BITSPERSAMPLE = decoded.info.bitsPerSample;
    Params.SAMPLESPERPIXEL = decoded.info.samplesPerPixel;
    if (decoded.info.dpiX > 0 && decoded.info.dpiY > 0) {
        Params.DPIX = static_cast<int>(std::lround(decoded.info.dpiX));
        Params.DPIY = static_cast<int>(std::lround(decoded.info.dpiY));
    }
    Progress(100);
}

void TImageIO::SaveToFile(const std::filesystem::path& path) {
    m_aborting = false;
    m_reason.clear();
    const codecs::CodecEntry* codec = codecs::FindCodec(path);
    if (!codec || !codec->writer) return Abort("Files " + ExtensionText(path) + " cannot be written");

    Progress(0);
    std::optional<base::AtomicFile> file;
    try {
        file.emplace(path);
    } catch (const std::system_error& error) {
        throw FileIOError(CannotCreateText(path, error.code().value()));
    }
    Bytes bytes;
    try {
        bytes = codec->writer(m_view.Bitmap(), Params, OnProgress);
    } catch (const std::bad_alloc&) {
        return Abort("Not enough memory to write \"" + path.string() + "\"");
    } catch (const std::exception& error) {  // DecodeError, ImageError
        return Abort(error.what());
    }
    errno = 0;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file->Stream()) == bytes.size();
    if (!written || std::fflush(file->Stream()) != 0) throw FileIOError(CannotCreateText(path, errno ? errno : EIO));
    errno = 0;
    if (!file->Commit()) throw FileIOError(CannotCreateText(path, errno ? errno : EIO));
    Progress(100);
}

}  // namespace output
