#include "output/memory_budget.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "imageops/image_buffer.h"

namespace output {
namespace {

constexpr std::uint64_t kBytesPerPixel = 9;

std::optional<std::uint64_t> ReadNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;  // also "max": no limit
}

// The value of a "key value" line, as in /proc/meminfo ("MemAvailable: 123 kB") and a control
// group's memory.stat ("inactive_file 123").
std::optional<std::uint64_t> ReadField(const std::filesystem::path& file, std::string_view key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with(key)) continue;
        std::istringstream rest(line.substr(key.size()));
        std::uint64_t value = 0;
        if (rest >> value) return value;
    }
    return std::nullopt;
}

// Room under one control group's limit. Its usage counts the file cache, which the kernel
// gives back before it refuses memory; the inactive part of that cache is counted as free, as
// container tools count a working set.
std::optional<std::uint64_t> RoomInGroup(const std::filesystem::path& group, bool unified) {
    const auto limit = ReadNumber(group / (unified ? "memory.max" : "memory.limit_in_bytes"));
    // Version 1 reports "no limit" as a number near 2^63.
    if (!limit || *limit >= (std::uint64_t{1} << 60)) return std::nullopt;
    std::uint64_t used = ReadNumber(group / (unified ? "memory.current" : "memory.usage_in_bytes")).value_or(0);
    const std::uint64_t inactive =
        ReadField(group / "memory.stat", unified ? "inactive_file " : "total_inactive_file ").value_or(0);
    used -= std::min(used, inactive);
    return *limit > used ? *limit - used : 0;
}

// The least room under the limits of this process's memory control group and its parents.
std::optional<std::uint64_t> RoomInControlGroups() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::optional<std::uint64_t> room;
    while (std::getline(in, line)) {
        // "0::/path" (version 2) or "4:memory:/path" (version 1, controllers comma-separated).
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const bool unified = controllers == ",,";
        if (!unified && controllers.find(",memory,") == std::string::npos) continue;
        const std::filesystem::path mount = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        std::filesystem::path group = std::filesystem::path(line.substr(second + 1)).relative_path();
        for (;;) {
            if (const auto here = RoomInGroup(mount / group, unified)) room = std::min(room.value_or(*here), *here);
            if (group.empty()) break;
            group = group.parent_path();
        }
    }
    return room;
}

}  // namespace

std::uint64_t AvailableMemory() {
    const std::optional<std::uint64_t> kilobytes = ReadField("/proc/meminfo", "MemAvailable:");
    std::uint64_t available = kilobytes ? *kilobytes * 1024 : 0;
    if (const auto room = RoomInControlGroups()) available = available ? std::min(available, *room) : *room;
    return available;
}

std::uint64_t PictureMemory(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerPixel;
}

std::string NotEnoughMemoryText(std::int64_t width, std::int64_t height, std::uint64_t needed,
                                std::uint64_t available) {
    const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    return "Not enough memory for a " + std::to_string(width) + " × " + std::to_string(height) +
           " picture (it needs about " + megabytes(needed) + " MB, " + megabytes(available) + " MB are free)";
}

bool MemoryBudget::Acquire(std::uint64_t bytes, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    // A stop request sets a flag without notifying: look at it now and then.
    while (m_held + bytes > m_capacity && m_held > 0) {
        if (stop.load()) return false;
        m_released.wait_for(lock, std::chrono::milliseconds(50));
    }
    m_held += bytes;
    return true;
}

void MemoryBudget::Force(std::uint64_t bytes) {
    const std::lock_guard lock(m_mutex);
    m_held += bytes;
}

void MemoryBudget::Release(std::uint64_t bytes) {
    if (bytes == 0) return;
    {
        const std::lock_guard lock(m_mutex);
        m_held -= std::min(m_held, bytes);
    }
    m_released.notify_all();
}

void FileMemory::Approve(std::int64_t width, std::int64_t height) {
    const std::uint64_t needed = PictureMemory(width, height) + m_fileBytes;
    if (needed <= m_held) return;
    if (needed > m_budget.Capacity())
        throw imageops::ImageError(NotEnoughMemoryText(width, height, needed, m_budget.Capacity()));
    if (!m_mayWait) {
        m_budget.Force(needed - m_held);
    } else {
        // Waiting while holding a share could wait on a file that waits on this one.
        m_budget.Release(m_held);
        m_held = 0;
        if (!m_budget.Acquire(needed, m_stop)) throw imageops::ImageError("Stopped");
    }
    m_held = needed;
}

}  // namespace output
