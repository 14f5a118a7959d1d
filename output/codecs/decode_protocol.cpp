/*
 * Implements both ends of the exchange with the decode worker. Channel moves raw bytes over a
 * non-blocking socket and waits with poll, always before its one deadline. Each Send function
 * writes its fields in an order that the matching Receive function must read back exactly, and
 * PutAll batches the small fixed fields into one write. The receiving side checks lengths, ranges
 * and formats through Require, so a value no worker sends surfaces as std::invalid_argument, which
 * DecodeInWorker reports as a damaged answer.
 */
#include "output/codecs/decode_protocol.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace output::codecs::worker {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// Any change to a message's layout needs a new value here; ReceiveRequest refuses any request
// whose version differs.
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kLongestName = 64;
// SendFailure cuts longer reasons to this length, and ReceiveReason refuses anything longer.
constexpr std::uint32_t kLongestReason = 64 * 1024;
// A colour profile, EXIF or XMP block: far more than any reader keeps.
constexpr std::uint32_t kLongestBlock = 64u << 20;

// Several small values in one write: a system call each would cost more than the values.
template <class... T>
void PutAll(Channel& channel, const T&... values) {
    // Sized by a fold over the values' sizes and packed by memcpy with no padding: SendProgress
    // sends 1 byte of Reply plus 4 of int32, 5 bytes in one send.
    std::uint8_t buffer[(sizeof(T) + ...)];
    std::size_t at = 0;
    ((std::memcpy(buffer + at, &values, sizeof values), at += sizeof values), ...);
    channel.Write(buffer, at);
}

void Require(bool condition) {
    if (!condition) throw std::invalid_argument("damaged answer");
}

// The blocks of a picture's ImageInfo, each its length and bytes; blocks longer than the
// receiver takes are sent empty.
void PutBlocks(Channel& channel, const ImageInfo& info) {
    // The order profile, EXIF, XMP must match GetBlocks.
    for (const Bytes* block : {&info.iccProfile, &info.exif, &info.xmp}) {
        const bool fits = block->size() <= kLongestBlock;
        // An oversized block still sends a length, 0, and no bytes, so the receiver stays in step
        // with the stream.
        channel.Put(static_cast<std::uint32_t>(fits ? block->size() : 0));
        if (fits) channel.Write(block->data(), block->size());
    }
}

void GetBlocks(Channel& channel, ImageInfo& info) {
    for (Bytes* block : {&info.iccProfile, &info.exif, &info.xmp}) {
        const auto length = channel.Get<std::uint32_t>();
        // Checked before the resize, so a bad length cannot make the receiver allocate up to 4
        // GiB.
        Require(length <= kLongestBlock);
        block->resize(length);
        channel.Read(block->data(), length);
    }
}

std::size_t PixelBytes(const TImageBuffer& image) {
    // Computed in size_t so that a large row length times height cannot overflow int.
    return image.Empty() ? 0 : static_cast<std::size_t>(image.RowLength()) * static_cast<std::size_t>(image.Height());
}

}  // namespace

void Channel::Wait(short events) {
    for (;;) {
        int timeout = -1;
        if (m_deadline != Clock::time_point::max()) {
            // Rounded up so that 0.3 ms left becomes 1 ms and not 0, which would make poll return
            // at once and spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
            if (left <= 0) throw ChannelError("timed out", true);
            // Capped so that it fits poll's int; a poll that times out loops back, recomputes the
            // time left and throws once it reaches 0.
            timeout = static_cast<int>(std::min<long long>(left, 60'000));
        }
        pollfd entry{m_fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return;
        // A signal interrupting poll just retries; a return of 0 loops to the deadline check.
        if (ready < 0 && errno != EINTR) throw ChannelError("closed", false);
    }
}

void Channel::Write(const void* bytes, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; MSG_DONTWAIT keeps
        // every wait inside Wait, where the deadline applies.
        const ssize_t sent = ::send(m_fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            at += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wait(POLLOUT);
        } else if (sent < 0 && errno != EINTR) {
            throw ChannelError("closed", false);
        }
    }
}

void Channel::Read(void* bytes, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t got = ::recv(m_fd, at, size, MSG_DONTWAIT);
        if (got > 0) {
            at += got;
            size -= static_cast<std::size_t>(got);
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wait(POLLIN);
        } else if (got == 0 || errno != EINTR) {
            throw ChannelError("closed", false);
        }
    }
}

void SendRequest(Channel& channel, std::string_view reader, std::int64_t pixelLimit, std::uint32_t seconds,
                 std::uint64_t memory, ByteView file) {
    // Must match the reads of ReceiveRequest: version, pixel limit, seconds, memory, name length,
    // file size, 36 bytes in one write, then the name and the file bytes.
    PutAll(channel, kVersion, pixelLimit, seconds, memory, static_cast<std::uint32_t>(reader.size()),
           static_cast<std::uint64_t>(file.size()));
    channel.Write(reader.data(), reader.size());
    channel.Write(file.data(), file.size());
}

// Only a stream that cannot yield the version counts as a clean end; a break later in the request
// throws ChannelError to the caller.
bool ReceiveRequest(Channel& channel, Request& request) {
    std::uint32_t version = 0;
    try {
        version = channel.Get<std::uint32_t>();
    } catch (const ChannelError&) {
        return false;
    }
    if (version != kVersion) throw std::invalid_argument("a request of another version");
    request.pixelLimit = channel.Get<std::int64_t>();
    request.seconds = channel.Get<std::uint32_t>();
    request.memory = channel.Get<std::uint64_t>();
    const auto nameLength = channel.Get<std::uint32_t>();
    const auto fileSize = channel.Get<std::uint64_t>();
    // The file size is not checked against a limit here; only the name length is.
    if (nameLength > kLongestName) throw std::invalid_argument("a reader name that is too long");
    request.reader.resize(nameLength);
    channel.Read(request.reader.data(), nameLength);
    request.file.resize(fileSize);
    channel.Read(request.file.data(), request.file.size());
    return true;
}

void SendProgress(Channel& channel, int percent) {
    PutAll(channel, Reply::Progress, static_cast<std::int32_t>(percent));
}

void SendImage(Channel& channel, const DecodedImage& decoded) {
    const TImageBuffer& image = decoded.image;
    const TImageBuffer* alpha = image.AlphaChannel();
    // 0 for no alpha plane, 1 for a plane, 2 for one marked full; ReceiveImage restores the full
    // flag from it.
    const std::uint8_t alphaState = alpha ? (alpha->Full() ? 2 : 1) : 0;
    // Field order must match the reads at the top of ReceiveImage.
    PutAll(channel, Reply::Image, static_cast<std::int32_t>(decoded.info.bitsPerSample),
           static_cast<std::int32_t>(decoded.info.samplesPerPixel), decoded.info.dpiX, decoded.info.dpiY,
           static_cast<std::int32_t>(decoded.info.orientation), image.PixelFormat(),
           static_cast<std::int32_t>(image.Width()), static_cast<std::int32_t>(image.Height()),
           static_cast<std::uint32_t>(image.Palette().size()), alphaState);
    PutBlocks(channel, decoded.info);
    // The palette is always written, possibly as zero bytes.
    channel.Write(image.Palette().data(), image.Palette().size() * sizeof(TRGB));
    // Rows travel as one block of RowLength times Height bytes starting at ScanLine(0), read back
    // the same way by ReceiveImage; an empty picture sends none.
    if (!image.Empty()) channel.Write(image.ScanLine(0), PixelBytes(image));
    if (alpha && !image.Empty()) channel.Write(alpha->ScanLine(0), PixelBytes(*alpha));
}

void SendFailure(Channel& channel, Reply kind, std::string_view reason) {
    const std::string_view text = reason.substr(0, kLongestReason);
    PutAll(channel, kind, static_cast<std::uint32_t>(text.size()));
    channel.Write(text.data(), text.size());
}

// The caller has already read the Reply byte; this reads the rest of the message.
int ReceiveProgress(Channel& channel) {
    const auto percent = channel.Get<std::int32_t>();
    Require(percent >= 0 && percent <= 100);
    return percent;
}

// The formats a picture buffer can hold.
bool Holdable(TPixelFormat format) {
    for (TPixelFormat held : {TPixelFormat::pf1g, TPixelFormat::pf8p, TPixelFormat::pf8g, TPixelFormat::pf16g,
                              TPixelFormat::pf24RGB, TPixelFormat::pf32RGB})
        if (format == held) return true;
    return false;
}

DecodedImage ReceiveImage(Channel& channel) {
    DecodedImage decoded;
    decoded.info.bitsPerSample = channel.Get<std::int32_t>();
    decoded.info.samplesPerPixel = channel.Get<std::int32_t>();
    decoded.info.dpiX = channel.Get<double>();
    decoded.info.dpiY = channel.Get<double>();
    decoded.info.orientation = channel.Get<std::int32_t>();
    const auto format = channel.Get<TPixelFormat>();
    const auto width = channel.Get<std::int32_t>();
    const auto height = channel.Get<std::int32_t>();
    const auto paletteSize = channel.Get<std::uint32_t>();
    const auto alphaState = channel.Get<std::uint8_t>();
    // A picture with no width or no height carries no pixel bytes and may carry no alpha plane.
    const bool empty = width == 0 || height == 0;
    Require(paletteSize <= 256 && alphaState <= 2 && (alphaState == 0 || !empty));
    Require(decoded.info.orientation >= 1 && decoded.info.orientation <= 8);
    GetBlocks(channel, decoded.info);
    // pfNull passes only for an empty picture, the only case where nothing is allocated.
    Require(Holdable(format) || (format == TPixelFormat::pfNull && empty));
    try {
        // A size that CheckImageSize refuses becomes a damaged answer, not an image error, since
        // the worker could not have held it.
        imageops::CheckImageSize(width, height);
    } catch (const imageops::ImageError&) {
        Require(false);  // a size the worker's own buffer could not have had
    }
    // Running out of memory here is this program's, and throws as it would in any reader.
    if (format != TPixelFormat::pfNull) decoded.image.AllocateForOverwrite(width, height, format);
    decoded.image.Palette().resize(paletteSize);
    channel.Read(decoded.image.Palette().data(), paletteSize * sizeof(TRGB));
    // Matches SendImage, which sends no pixel bytes for an empty picture, so nothing more is read.
    if (empty) return decoded;
    channel.Read(decoded.image.ScanLine(0), PixelBytes(decoded.image));
    if (alphaState != 0) {
        TImageBuffer plane;
        // The alpha plane is one byte a pixel, allocated at the picture's own size, so PixelBytes
        // gives the byte count the sender wrote.
        plane.AllocateForOverwrite(width, height, TPixelFormat::pf8g);
        channel.Read(plane.ScanLine(0), PixelBytes(plane));
        decoded.image.SetAlphaChannel(std::move(plane));
        decoded.image.GetAlphaChannel().SetFull(alphaState == 2);
    }
    return decoded;
}

std::string ReceiveReason(Channel& channel) {
    // Checked before the string is allocated.
    const auto length = channel.Get<std::uint32_t>();
    Require(length <= kLongestReason);
    std::string reason(length, '\0');
    channel.Read(reason.data(), length);
    return reason;
}

}  // namespace output::codecs::worker
