#pragma once

// What the program and its decode worker (photerra-decode) say to each other over a stream
// socket. Both ends are built from the same sources and run on the same machine, so values
// travel in the machine's own layout; a request opens with a version, so that a worker left
// over from another build refuses it instead of misreading it.
//
//   request:  version, pixel limit, seconds and memory allowed, reader name, file bytes
//   replies:  any number of Progress, then one of Image (the picture with all of its
//             ImageInfo: orientation, profile, EXIF and XMP too), Failure or OutOfMemory

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "output/codecs/codec_types.h"

namespace output::codecs::worker {

// The socket cannot carry the exchange any further.
class ChannelError : public std::runtime_error {
public:
    ChannelError(const char* what, bool timedOut) : std::runtime_error(what), m_timedOut(timedOut) {}
    bool TimedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};

// Blocking reads and writes over one socket, all of them before one deadline. Never raises
// SIGPIPE: a peer that went away is a ChannelError.
class Channel {
public:
    using Clock = std::chrono::steady_clock;
    explicit Channel(int fd, Clock::time_point deadline = Clock::time_point::max()) : m_fd(fd), m_deadline(deadline) {}

    void Write(const void* bytes, std::size_t size);
    void Read(void* bytes, std::size_t size);
    template <class T>
    void Put(const T& value) {
        Write(&value, sizeof value);
    }
    template <class T>
    T Get() {
        T value{};
        Read(&value, sizeof value);
        return value;
    }

private:
    void Wait(short events);

    int m_fd;
    Clock::time_point m_deadline;
};

struct Request {
    std::string reader;
    std::int64_t pixelLimit = 0;
    std::uint32_t seconds = 0;
    std::uint64_t memory = 0;  // bytes the decode may map, 0 for no limit
    Bytes file;
};

enum class Reply : std::uint8_t { Progress = 1, Image, Failure, OutOfMemory };

void SendRequest(Channel& channel, std::string_view reader, std::int64_t pixelLimit, std::uint32_t seconds,
                 std::uint64_t memory, ByteView file);
// False when the stream ends cleanly before a request starts.
bool ReceiveRequest(Channel& channel, Request& request);

void SendProgress(Channel& channel, int percent);
void SendImage(Channel& channel, const DecodedImage& decoded);
// Failure carries the reader's reason; OutOfMemory none.
void SendFailure(Channel& channel, Reply kind, std::string_view reason);

// The parts of a reply after its kind. A value no worker sends (a percentage outside 0..100,
// a size or format the program would refuse, an overlong reason) throws std::invalid_argument.
int ReceiveProgress(Channel& channel);
DecodedImage ReceiveImage(Channel& channel);
std::string ReceiveReason(Channel& channel);

}  // namespace output::codecs::worker
