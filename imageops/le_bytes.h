/*
 * Encodes and decodes 32-bit integers and doubles as little-endian bytes, one byte per shift, so a
 * record reads the same on any host. GetInt32 and GetDouble read 4 and 8 bytes from the pointer
 * without a bounds check, so each caller must make sure those bytes exist.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace imageops {

// Little-endian fields of the binary records, independent of the host's byte order.
inline void PutInt32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

inline std::int32_t GetInt32(const unsigned char* in) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | in[i];
    return static_cast<std::int32_t>(u);
}

inline void PutDouble(std::string& out, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

inline double GetDouble(const unsigned char* in) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | in[i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

}  // namespace imageops
