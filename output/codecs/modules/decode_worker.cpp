// photerra-decode: runs the isolated readers for the program that started it, one file after
// another, over the socket on descriptor 3 (see decode_protocol.h). Whatever a reader's library
// does to this process (a crash, an abort, an endless loop, a runaway allocation) ends here;
// the program turns it into that file's reason.

#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "base/heap_policy.h"
#include "output/codecs/decode_isolation.h"
#include "output/codecs/decode_protocol.h"

namespace {

using namespace output::codecs;
using worker::Channel;
using worker::Reply;

constexpr int kSocket = 3;
// A worker whose program died cannot be told to stop; past its time and this much more it
// ends itself, even inside a reader that never returns.
constexpr unsigned kSpareSeconds = 30;

// The address space this process has mapped so far: its program and the sanitizers' reserves
// (terabytes in a sanitizer build) are not the readers'.
std::uint64_t MappedBytes() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Limits the address space to what the worker had mapped at its start and `memory` more
// (0: no limit). Only the soft limit, so that the next file may have another.
void LimitMemory(std::uint64_t start, std::uint64_t memory) {
    rlimit space{};
    ::getrlimit(RLIMIT_AS, &space);
    space.rlim_cur = memory == 0 ? space.rlim_max : std::min<rlim_t>(start + memory, space.rlim_max);
    ::setrlimit(RLIMIT_AS, &space);
}

void StartGraphics() {
    if (QCoreApplication::instance()) return;
    // Drawn into pictures only: never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "photerra-decode";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // for the rest of the worker's life
}

// With PHOTERRA_DECODE_TEST_FAULTS set, a file that starts with "photerra-fault:" makes the
// worker fail the way the word after it says, as a reader's bug would: how the tests show
// that such a failure costs that one file and nothing else.
void ActOutTestFault(ByteView file, Channel& channel, std::uint64_t memory) {
    static const bool enabled = std::getenv("PHOTERRA_DECODE_TEST_FAULTS") != nullptr;
    constexpr std::string_view kMarker = "photerra-fault:";
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (!enabled || !text.starts_with(kMarker)) return;
    const std::string_view fault = text.substr(kMarker.size());
    if (fault.starts_with("abort")) std::abort();
    if (fault.starts_with("exit")) std::_Exit(3);
    if (fault.starts_with("hang")) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
    }
    if (fault.starts_with("cut")) {  // dies in the middle of its answer
        worker::SendProgress(channel, 50);
        channel.Put(Reply::Image);
        channel.Put(std::int32_t{8});
        std::abort();
    }
    if (fault.starts_with("nonsense")) {
        channel.Put(Reply::Progress);
        channel.Put(std::int32_t{1000});
        for (;;) ::pause();
    }
    if (fault.starts_with("memory")) {
        // Takes up to twice the limit, so a limit that does not hold shows as a wrong answer
        // rather than as a machine out of memory.
        std::vector<std::unique_ptr<char[]>> blocks;
        constexpr std::size_t kBlock = std::size_t{64} << 20;
        for (std::uint64_t taken = 0; taken < 2 * memory; taken += kBlock) {
            blocks.emplace_back(new char[kBlock]);
            std::memset(blocks.back().get(), 1, kBlock);
        }
        throw DecodeError("The memory limit did not hold");
    }
}

void Serve(Channel& channel, const worker::Request& request) {
    const IsolatedReader* reader = FindIsolatedReader(request.reader);
    if (!reader)
        return worker::SendFailure(channel, Reply::Failure, "This decode helper has no " + request.reader + " reader");
    imageops::SetPixelLimit(request.pixelLimit);
    if (reader->needsGraphics) StartGraphics();
    try {
        ActOutTestFault(request.file, channel, request.memory);
        const DecodedImage decoded =
            reader->read(request.file, [&](int percent) { worker::SendProgress(channel, percent); });
        worker::SendImage(channel, decoded);
    } catch (const worker::ChannelError&) {
        throw;
    } catch (const std::bad_alloc&) {
        worker::SendFailure(channel, Reply::OutOfMemory, {});
    } catch (const std::exception& error) {  // DecodeError, ImageError, a library's own
        worker::SendFailure(channel, Reply::Failure, error.what());
    }
}

}  // namespace

int main() {
    base::KeepHeapTight();
    const rlimit noCore{0, 0};  // a crash is reported, not dumped
    ::setrlimit(RLIMIT_CORE, &noCore);
    const std::uint64_t mapped = MappedBytes();
    Channel channel(kSocket);
    try {
        for (;;) {
            worker::Request request;
            if (!worker::ReceiveRequest(channel, request)) return 0;
            ::alarm(request.seconds + kSpareSeconds);
            LimitMemory(mapped, request.memory);
            Serve(channel, request);
            ::alarm(0);
        }
    } catch (const worker::ChannelError&) {
        return 0;  // the program went away
    } catch (const std::exception& error) {
        std::fprintf(stderr, "photerra-decode: %s\n", error.what());
        return 2;
    }
}
