#pragma once

#include <functional>

namespace imageops {

// Progress of a long operation in percent, 0..100.
using ProgressFn = std::function<void(int percent)>;

// How many threads one operation may use (default: the number of cores). A caller that
// already runs several images in parallel sets 1.
int WorkerThreads();
void SetWorkerThreads(int threads);

// Runs work(begin, end) over the rows [0, rows) in bands, spread over WorkerThreads()
// threads. Progress is reported from the calling thread only. Each band must depend on
// nothing but its own rows of the output, so the result is identical for any thread count.
void ForEachRowBand(int rows, const std::function<void(int begin, int end)>& work, const ProgressFn& progress = {},
                    int minRowsPerBand = 16);

}  // namespace imageops
