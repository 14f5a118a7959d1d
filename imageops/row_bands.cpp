/*
 * Holds the per-operation thread count and a per-thread chain of StopWatch scopes, and splits row
 * work into bands. ForEachRowBand hands bands out through an atomic counter to helper threads and
 * to the calling thread alike. Only the calling thread polls its StopWatch and reports progress;
 * helpers read the same stop flag directly. The first exception on any thread stops new bands from
 * being taken, and it is rethrown once every thread has joined.
 */
#include "imageops/row_bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace imageops {
namespace {

// hardware_concurrency may return 0, so the count is kept at 1 or more.
int DefaultThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
std::atomic<int> g_workerThreads{DefaultThreads()};
thread_local StopWatch* t_stopWatch = nullptr;

}  // namespace

int WorkerThreads() { return g_workerThreads.load(); }
void SetWorkerThreads(int threads) { g_workerThreads.store(std::max(1, threads)); }

// Pushes this scope onto the thread's chain; the destructor pops it back to m_outer, so nested
// scopes must end in reverse order.
StopWatch::StopWatch(const std::atomic<bool>& stop, std::function<void()> poll)
    : m_stop(stop), m_poll(std::move(poll)), m_outer(t_stopWatch) {
    t_stopWatch = this;
}

StopWatch::~StopWatch() { t_stopWatch = m_outer; }

void StopWatch::Check() const {
    if (m_poll) m_poll();
    if (m_stop.load(std::memory_order_relaxed)) throw StopRequested();
}

void CheckStop() {
    if (t_stopWatch) t_stopWatch->Check();
}

void ForEachRowBand(int rows, const std::function<void(int, int)>& work, const ProgressFn& progress,
                    int minRowsPerBand) {
    if (rows <= 0) return;
    minRowsPerBand = std::max(1, minRowsPerBand);
    // Each thread gets at least minRowsPerBand rows: with 40 rows and a minimum of 16, at most 3
    // threads run.
    const int threads = std::min(WorkerThreads(), (rows + minRowsPerBand - 1) / minRowsPerBand);
    // A few bands per thread keeps both cores busy when bands differ in cost, and gives the
    // progress bar steps.
    const int bands = std::max(1, std::min(rows, std::max(threads * 8, (rows + 255) / 256)));
    // The product is taken in 64 bits so it cannot overflow. Bands split as evenly as integer
    // division allows: 10 rows in 4 bands begin at 0, 2, 5 and 7, and end at 10.
    const auto bandBegin = [&](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };

    // Helper threads have no watch of their own: they look at the caller's flag.
    const std::atomic<bool>* stop = t_stopWatch ? &t_stopWatch->Flag() : nullptr;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    int reported = -1;
    std::exception_ptr failure;
    std::mutex failureLock;
    // Only the call with reports set polls, so poll and progress run on the calling thread alone.
    const auto runBands = [&](bool reports) {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
            try {
                if (reports)
                    CheckStop();
                else if (stop && stop->load(std::memory_order_relaxed))
                    throw StopRequested();
                work(bandBegin(band), bandBegin(band + 1));
                const int finished = done.fetch_add(1) + 1;
                if (reports && progress) progress(reported = finished * 100 / bands);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                // Moving the counter to the end makes every thread's next fetch_add return bands
                // or more, so no new band starts; bands already running still finish.
                next.store(bands);
            }
        }
    };

    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(runBands, false);
    runBands(true);
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
    // The last band may have finished on another thread.
    if (progress && reported != 100) progress(100);
}

}  // namespace imageops
