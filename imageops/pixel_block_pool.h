#pragma once

#include <cstddef>
#include <cstdint>

namespace imageops {

// Picture memory of many megabytes, kept after use and handed to the next picture of about
// the same size. A fresh block of 72 MB (one 24-megapixel picture) costs some 18,000 page
// faults on first touch and an unmap when freed, more than decoding a JPEG into it; a batch of
// same-size photographs, or the after view refreshed again and again, reuses the same blocks.
//
// The pool never makes the process bigger than it would be without it: a request that no
// kept block fits first frees every kept block, so memory grows only while nothing is kept.
struct PixelBlock {
    std::uint8_t* data = nullptr;  // nullptr when out of memory
    std::size_t capacity = 0;      // what to hand back to ReturnPixelBlock
};

// bytes > 0. zeroed: the block comes filled with 0, as from calloc.
PixelBlock TakePixelBlock(std::size_t bytes, bool zeroed);
void ReturnPixelBlock(std::uint8_t* data, std::size_t capacity) noexcept;

}  // namespace imageops
