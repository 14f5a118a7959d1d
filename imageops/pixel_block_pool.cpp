#include "imageops/pixel_block_pool.h"

#include <cstdlib>
#include <cstring>

namespace imageops {
namespace {

// Smaller blocks are left to malloc, which already reuses them without new page faults.
constexpr std::size_t kPooledBytes = std::size_t{8} << 20;

// A kept block serves a request it holds with at most an eighth to spare, so a pool of large
// blocks does not keep serving small pictures while their memory stays touched.
bool Fits(std::size_t capacity, std::size_t bytes) { return capacity >= bytes && capacity - bytes <= bytes / 8; }

// Never destroyed: a picture may still be freed by another static's destructor at exit.
PixelBlockPool& PicturePool() {
    static auto* pool = new PixelBlockPool;
    return *pool;
}

}  // namespace

PixelBlock PixelBlockPool::Take(std::size_t bytes, bool zeroed) {
    if (bytes >= kPooledBytes) {
        std::array<PixelBlock, kKeptBlocks> unfit{};
        PixelBlock found;
        {
            std::lock_guard lock(m_mutex);
            std::size_t best = m_count;
            for (std::size_t i = 0; i < m_count; ++i)
                if (Fits(m_kept[i].capacity, bytes) && (best == m_count || m_kept[i].capacity < m_kept[best].capacity))
                    best = i;
            if (best < m_count) {
                found = m_kept[best];
                m_kept[best] = m_kept[--m_count];
                m_kept[m_count] = {};
            } else {
                unfit = m_kept;
                m_kept.fill({});
                m_count = 0;
            }
        }
        for (const PixelBlock& block : unfit) std::free(block.data);
        if (found.data) {
            if (zeroed) std::memset(found.data, 0, bytes);
            return found;
        }
    }
    // calloc: the kernel's fresh pages are already zero, so zeroing costs nothing here.
    auto* data = static_cast<std::uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
    return {data, data ? bytes : 0};
}

void PixelBlockPool::Return(std::uint8_t* data, std::size_t capacity) noexcept {
    if (!data) return;
    if (capacity < kPooledBytes) {
        std::free(data);
        return;
    }
    std::uint8_t* evicted = data;
    {
        std::lock_guard lock(m_mutex);
        if (m_count < kKeptBlocks) {
            m_kept[m_count++] = {data, capacity};
            evicted = nullptr;
        }
    }
    std::free(evicted);
}

PixelBlock TakePixelBlock(std::size_t bytes, bool zeroed) { return PicturePool().Take(bytes, zeroed); }

void ReturnPixelBlock(std::uint8_t* data, std::size_t capacity) noexcept { PicturePool().Return(data, capacity); }

}  // namespace imageops
