#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace output {

// What the machine can give this process now, in bytes: the kernel's estimate of the memory
// available without swapping (MemAvailable), lowered to the room left under the memory limit
// of the process's control group and its parents, where one is set. 0 when nothing can be read.
std::uint64_t AvailableMemory();

// Bytes a file is expected to need at most while a picture of width × height is worked on,
// besides the file's own bytes: the picture itself, one working copy the chain makes of it,
// and the encoded result held before it is written (three bytes each per pixel).
std::uint64_t PictureMemory(std::int64_t width, std::int64_t height);

// "Not enough memory for a W × H picture (it needs about N MB, M MB are free)".
std::string NotEnoughMemoryText(std::int64_t width, std::int64_t height, std::uint64_t needed, std::uint64_t available);

// The memory a run's files in progress may take together. A file holds a share from the moment
// its picture size is known until it ends, and waits for its share while the others hold too
// much of it.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t capacity) : m_capacity(capacity) {}
    std::uint64_t Capacity() const { return m_capacity; }

    // Waits until `bytes` (at most the capacity) fit beside the shares held, then holds them.
    // False, holding nothing, when `stop` is set meanwhile.
    bool Acquire(std::uint64_t bytes, const std::atomic<bool>& stop);
    // Holds `bytes` at once, even past the capacity: for a file that must not wait any more
    // because others may be waiting on it (a lock it holds); later files wait for it instead.
    void Force(std::uint64_t bytes);
    void Release(std::uint64_t bytes);

private:
    const std::uint64_t m_capacity;
    std::uint64_t m_held = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
};

// One file's share of a budget, grown to the largest picture size approved for it (see
// imageops::SizeApproval) and given back when the file ends.
class FileMemory {
public:
    FileMemory(MemoryBudget& budget, std::uint64_t fileBytes, const std::atomic<bool>& stop)
        : m_budget(budget), m_fileBytes(fileBytes), m_stop(stop) {}
    FileMemory(const FileMemory&) = delete;
    FileMemory& operator=(const FileMemory&) = delete;
    ~FileMemory() { m_budget.Release(m_held); }

    // Grows the share for a picture of this size. Throws ImageError with NotEnoughMemoryText
    // when the file cannot fit even alone, and ImageError "Stopped" when a wait was stopped.
    void Approve(std::int64_t width, std::int64_t height);
    // Whether growing may wait for the others: only while the file is being read, before it
    // holds pictures or locks that another file could be waiting on.
    void SetMayWait(bool mayWait) { m_mayWait = mayWait; }

private:
    MemoryBudget& m_budget;
    const std::uint64_t m_fileBytes;
    const std::atomic<bool>& m_stop;
    std::uint64_t m_held = 0;
    bool m_mayWait = false;
};

}  // namespace output
