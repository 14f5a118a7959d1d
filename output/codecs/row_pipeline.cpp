/*
 * Runs a fixed ring of kChunks row buffers between the decoding thread and one storing thread,
 * using a single mutex and one condition variable. Two counters, m_submitted and m_stored, tell
 * each side which slot to use next. The worker thread starts last in the constructor, after every
 * buffer exists.
 */
#include "output/codecs/row_pipeline.h"

namespace output::codecs {

RowPipeline::RowPipeline(std::size_t rowBytes, int rowsPerChunk, StoreFn store)
    : m_rowBytes(rowBytes), m_store(std::move(store)), m_chunks(kChunks) {
    for (Chunk& chunk : m_chunks) chunk.rows.resize(rowBytes * static_cast<std::size_t>(rowsPerChunk));
    m_thread = std::thread([this] { Run(); });
}

RowPipeline::~RowPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint8_t* RowPipeline::Acquire() {
    std::unique_lock lock(m_mutex);
    // Waits while all kChunks slots are pending. With 6 submitted and 2 stored, four are in flight
    // and this call blocks.
    m_changed.wait(lock, [this] { return m_submitted - m_stored < kChunks; });
    return m_chunks[m_submitted % kChunks].rows.data();
}

void RowPipeline::Submit(int y, int count) {
    {
        std::lock_guard lock(m_mutex);
        Chunk& chunk = m_chunks[m_submitted % kChunks];
        chunk.y = y;
        chunk.count = count;
        ++m_submitted;
    }
    m_changed.notify_all();
}

void RowPipeline::Finish() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stored == m_submitted; });
}

void RowPipeline::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_stored < m_submitted; });
        // m_stop is checked before pending work, so chunks still waiting are dropped.
        if (m_stop) return;
        const Chunk& chunk = m_chunks[m_stored % kChunks];
        // The store runs unlocked so the decoder can keep going. This slot is not handed out again
        // until m_stored advances past it.
        lock.unlock();
        m_store(chunk.rows.data(), m_rowBytes, chunk.y, chunk.count);
        lock.lock();
        ++m_stored;
        m_changed.notify_all();
    }
}

}  // namespace output::codecs
