#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace imageops {

// Picture memory of many megabytes, kept after use and handed to the next picture of about
// the same size. A fresh block costs a page fault for every page on first touch and an unmap
// when freed, more than decoding a JPEG into it (bench/NOTES.md); a batch of same-size
// photographs, or the after view refreshed again and again, reuses the same blocks.
//
// A pool never makes the process bigger than it would be without it: a request that no kept
// block fits first frees every kept block, so memory grows only while nothing is kept. Users
// whose sizes follow different patterns (pictures, display copies) keep separate pools, so one
// does not flush the other's blocks at every turn.
struct PixelBlock {
    std::uint8_t* data = nullptr;  // nullptr when out of memory
    std::size_t capacity = 0;      // what to hand back with Return
};

class PixelBlockPool {
public:
    // bytes > 0. zeroed: the block comes filled with 0, as from calloc.
    PixelBlock Take(std::size_t bytes, bool zeroed);
    void Return(std::uint8_t* data, std::size_t capacity) noexcept;

private:
    static constexpr std::size_t kKeptBlocks = 4;  // two workers, each with a source and a result
    std::mutex m_mutex;
    std::array<PixelBlock, kKeptBlocks> m_kept{};  // slots from m_count on are empty
    std::size_t m_count = 0;
};

// The pool of TImageBuffer's pixels.
PixelBlock TakePixelBlock(std::size_t bytes, bool zeroed);
void ReturnPixelBlock(std::uint8_t* data, std::size_t capacity) noexcept;

}  // namespace imageops
