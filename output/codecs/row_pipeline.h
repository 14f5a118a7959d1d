#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace output::codecs {

// Hands chunks of decoded rows from the decoding thread to a second thread that stores them
// into the picture. The decoder then works in a few small buffers that stay in cache, as a
// decoder writing to a stream does, while the other core takes the page faults and memory
// traffic of filling a picture of many megabytes.
//
//   RowPipeline pipe(rowBytes, 32, store);
//   for each chunk: std::uint8_t* rows = pipe.Acquire(); decode into rows; pipe.Submit(y, n);
//   pipe.Finish();
class RowPipeline {
public:
    // store(rows, stride, y, count) puts `count` rows starting at picture row y; it runs on the
    // second thread and must not throw.
    using StoreFn = std::function<void(const std::uint8_t* rows, std::size_t stride, int y, int count)>;

    RowPipeline(std::size_t rowBytes, int rowsPerChunk, StoreFn store);
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;
    // Stops the second thread; chunks not yet stored are dropped.
    ~RowPipeline();

    // A free chunk of rowsPerChunk rows; waits while every chunk is in use.
    std::uint8_t* Acquire();
    // Hands over the chunk last acquired, holding picture rows [y, y + count).
    void Submit(int y, int count);
    // Returns once every submitted chunk is stored.
    void Finish();

private:
    struct Chunk {
        std::vector<std::uint8_t> rows;
        int y = 0;
        int count = 0;
    };
    static constexpr int kChunks = 4;

    void Run();

    std::size_t m_rowBytes;
    StoreFn m_store;
    std::vector<Chunk> m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_submitted = 0;  // chunks handed over so far; chunk i uses slot i % kChunks
    std::uint64_t m_stored = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace output::codecs
