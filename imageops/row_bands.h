#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>

namespace imageops {

// Progress of a long operation in percent, 0..100.
using ProgressFn = std::function<void(int percent)>;

// How many threads one operation may use (default: the number of cores). A caller that
// already runs several images in parallel sets 1.
int WorkerThreads();
void SetWorkerThreads(int threads);

// Thrown out of a long operation whose work was asked to stop.
class StopRequested : public std::runtime_error {
public:
    StopRequested() : std::runtime_error("Stopped") {}
};

// While one lives, the long operations that this thread runs watch `stop` and throw
// StopRequested once it is set: ForEachRowBand before each band, on every thread it runs bands
// on, and CheckStop when a loop of its own calls it. `poll`, when given, runs on this thread
// at those points and may set the flag; it must return quickly, and is the place to notice a
// request made on this thread (a window's Cancel click). Scopes nest; the innermost counts.
class StopWatch {
public:
    explicit StopWatch(const std::atomic<bool>& stop, std::function<void()> poll = {});
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;
    ~StopWatch();

    const std::atomic<bool>& Flag() const { return m_stop; }
    // Polls, then throws StopRequested when the flag is set.
    void Check() const;

private:
    const std::atomic<bool>& m_stop;
    std::function<void()> m_poll;
    StopWatch* m_outer;
};

// Polls and throws StopRequested when this thread's StopWatch has been set; nothing without one.
void CheckStop();

// Runs work(begin, end) over the rows [0, rows) in bands, spread over WorkerThreads()
// threads. Progress is reported from the calling thread only. Each band must depend on
// nothing but its own rows of the output, so the result is identical for any thread count.
void ForEachRowBand(int rows, const std::function<void(int begin, int end)>& work, const ProgressFn& progress = {},
                    int minRowsPerBand = 16);

}  // namespace imageops
