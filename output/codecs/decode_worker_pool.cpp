#include "output/codecs/decode_worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "output/codecs/codec_module.h"
#include "output/codecs/decode_protocol.h"

extern char** environ;

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using worker::Channel;
using worker::ChannelError;
using worker::Reply;

constexpr char kWorkerProgram[] = "photerra-decode";
constexpr std::uint32_t kDefaultSeconds = 120;
// A worker keeps the memory of its last pictures for the next ones, as the program does; one
// that decoded a picture larger than this (about 40 megapixels) is not kept idle holding it.
constexpr std::size_t kLargestKeptPicture = std::size_t{128} << 20;

// A positive number from the environment, or 0.
std::uint64_t EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    std::uint64_t value = 0;
    if (!text || std::from_chars(text, text + std::strlen(text), value).ec != std::errc{}) return 0;
    return value;
}

std::uint32_t SecondsAllowed() {
    const std::uint64_t seconds = EnvironmentNumber("PHOTERRA_DECODE_SECONDS");
    return seconds > 0 ? static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds, 86'400)) : kDefaultSeconds;
}

// What a decode of the largest picture the program accepts may hold at once: the library's
// samples (up to 8 bytes a pixel for 16-bit DICOM frames), its own copy, the result (4 bytes a
// pixel with alpha), about 16 bytes a pixel in all, and room for the libraries' own tables.
std::uint64_t MemoryAllowed() {
    const std::uint64_t megabytes = EnvironmentNumber("PHOTERRA_DECODE_MEMORY_MB");
    if (megabytes > 0) return megabytes << 20;
    const std::uint64_t wanted = static_cast<std::uint64_t>(imageops::PixelLimit()) * 16 + (std::uint64_t{2} << 30);
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return wanted;
    return std::min(wanted, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
};

// How a process ended, in the words of the reason shown: "signal 6", "exit code 3".
std::string EndingText(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "an unknown ending";
}

// Closes the worker's socket and waits for it to end: at once when `kill`, else for a moment
// (a worker whose side closed is ending anyway) before it is killed. How it ended.
std::string EndWorker(const Worker& worker, bool kill) {
    ::close(worker.fd);
    if (kill) ::kill(worker.pid, SIGKILL);
    int status = 0;
    for (int waited = 0;; ++waited) {
        const pid_t done = ::waitpid(worker.pid, &status, kill ? 0 : WNOHANG);
        if (done == worker.pid) return EndingText(status);
        if (done < 0 && errno != EINTR) return "an unknown ending";  // reaped by someone else
        if (done == 0 && waited == 200) {
            ::kill(worker.pid, SIGKILL);
            kill = true;
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

Worker StartWorker() {
    static const std::filesystem::path program = FindCodecHelper(kWorkerProgram);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw DecodeError(std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A library's chatter must never reach the program's standard output, which may be a log
    // that another program reads.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: the terminal's Ctrl-C is for the program, which stops between files,
    // and must not kill a decode it still waits for.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        throw DecodeError(program.string() + ": " + std::strerror(failed));
    }
    return {pid, ends[0]};
}

// Workers left idle by earlier calls, kept for the next ones: starting one (a program and its
// libraries) costs more than most decodes. Never destroyed: when the program ends, each idle
// worker reads the end of its socket and ends too.
class WorkerPool {
public:
    Worker Take() {
        {
            std::lock_guard lock(m_mutex);
            while (!m_idle.empty()) {
                const Worker worker = m_idle.back();
                m_idle.pop_back();
                // An idle worker has nothing to say; one that does, or hung up, has ended.
                pollfd entry{worker.fd, POLLIN, 0};
                if (::poll(&entry, 1, 0) == 0) return worker;
                EndWorker(worker, true);
            }
        }
        return StartWorker();
    }

    void Give(const Worker& worker) {
        {
            std::lock_guard lock(m_mutex);
            if (m_idle.size() < kMostIdle) return m_idle.push_back(worker);
        }
        EndWorker(worker, true);
    }

private:
    const std::size_t kMostIdle = std::max(2u, std::thread::hardware_concurrency());
    std::mutex m_mutex;
    std::vector<Worker> m_idle;
};

WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool;
    return *pool;
}

// One worker for one decode: back to the pool once the exchange ended in good order, ended
// otherwise (an exception from the progress callback included, with the worker mid-decode).
class Lease {
public:
    explicit Lease(const Worker& worker) : m_worker(worker) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        if (m_held) EndWorker(m_worker, true);
    }

    int Socket() const { return m_worker.fd; }
    void Return() {
        m_held = false;
        Pool().Give(m_worker);
    }
    std::string End(bool kill) {
        m_held = false;
        return EndWorker(m_worker, kill);
    }

private:
    Worker m_worker;
    bool m_held = true;
};

}  // namespace

DecodedImage DecodeInWorker(const IsolatedReader& reader, ByteView file, const ProgressFn& progress) {
    const std::string readerText = "The " + std::string(reader.name) + " reader";
    const std::uint32_t seconds = SecondsAllowed();
    std::optional<Lease> lease;
    try {
        lease.emplace(Pool().Take());
    } catch (const DecodeError& error) {
        throw DecodeError(readerText + " cannot be started: " + error.what());
    }
    Channel channel(lease->Socket(), Channel::Clock::now() + std::chrono::seconds(seconds));
    try {
        worker::SendRequest(channel, reader.name, imageops::PixelLimit(), seconds, MemoryAllowed(), file);
        for (;;) {
            switch (channel.Get<Reply>()) {
                case Reply::Progress: {
                    const int percent = worker::ReceiveProgress(channel);
                    if (progress) progress(percent);
                    break;
                }
                case Reply::Image: {
                    DecodedImage decoded = worker::ReceiveImage(channel);
                    const TImageBuffer& image = decoded.image;
                    if (static_cast<std::size_t>(image.RowLength()) * image.Height() > kLargestKeptPicture)
                        lease->End(true);  // idle: nothing is lost
                    else
                        lease->Return();
                    return decoded;
                }
                case Reply::Failure: {
                    const std::string reason = worker::ReceiveReason(channel);
                    lease->Return();
                    throw DecodeError(reason);
                }
                case Reply::OutOfMemory:
                    worker::ReceiveReason(channel);
                    lease->End(true);  // a fresh worker starts with its memory back
                    throw std::bad_alloc();
                default:  // a byte no worker sends
                    throw std::invalid_argument("damaged answer");
            }
        }
    } catch (const ChannelError& error) {
        if (error.TimedOut()) {
            lease->End(true);
            throw DecodeError(readerText + " did not finish within " + std::to_string(seconds) + " s");
        }
        throw DecodeError(readerText + " failed (" + lease->End(false) + ")");
    } catch (const std::invalid_argument&) {
        lease->End(true);
        throw DecodeError(readerText + " failed (its answer was damaged)");
    }
}

}  // namespace output::codecs
