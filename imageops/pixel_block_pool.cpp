#include "imageops/pixel_block_pool.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace imageops {
namespace {

// Smaller blocks are left to malloc, which already reuses them without new page faults.
constexpr std::size_t kPooledBytes = std::size_t{8} << 20;
// Two workers each holding a source and a result.
constexpr std::size_t kKeptBlocks = 4;

struct Pool {
    std::mutex mutex;
    std::array<PixelBlock, kKeptBlocks> kept{};
    std::size_t count = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

// A kept block serves a request it holds with at most an eighth to spare, so a pool of large
// blocks does not keep serving small pictures while their memory stays touched.
bool Fits(std::size_t capacity, std::size_t bytes) { return capacity >= bytes && capacity - bytes <= bytes / 8; }

}  // namespace

PixelBlock TakePixelBlock(std::size_t bytes, bool zeroed) {
    if (bytes >= kPooledBytes) {
        Pool& pool = ThePool();
        std::array<PixelBlock, kKeptBlocks> unfit{};
        PixelBlock found;
        {
            std::lock_guard lock(pool.mutex);
            std::size_t best = pool.count;
            for (std::size_t i = 0; i < pool.count; ++i)
                if (Fits(pool.kept[i].capacity, bytes) && (best == pool.count || pool.kept[i].capacity < pool.kept[best].capacity))
                    best = i;
            if (best < pool.count) {
                found = pool.kept[best];
                pool.kept[best] = pool.kept[--pool.count];
                pool.kept[pool.count] = {};
            } else {
                unfit = pool.kept;
                pool.kept.fill({});
                pool.count = 0;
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

void ReturnPixelBlock(std::uint8_t* data, std::size_t capacity) noexcept {
    if (!data) return;
    if (capacity < kPooledBytes) {
        std::free(data);
        return;
    }
    Pool& pool = ThePool();
    std::uint8_t* evicted = data;
    {
        std::lock_guard lock(pool.mutex);
        if (pool.count < kKeptBlocks) {
            pool.kept[pool.count++] = {data, capacity};
            evicted = nullptr;
        }
    }
    std::free(evicted);
}

}  // namespace imageops
