/*
 * Reads little- and big-endian integers and byte runs from a byte view, refusing with DecodeError
 * any read past the end. Also appends the same encodings to a growing byte vector for writers.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/codecs/codec_types.h"

namespace output::codecs {

inline constexpr const char* kTruncatedFile = "The file is truncated";

// Bounds-checked reading over a byte view: every read past the end throws DecodeError, so a
// reader can never over-read a truncated file.
class ByteReader {
public:
    // The starting position goes through Seek, so a position past the end throws at once.
    explicit ByteReader(ByteView data, std::size_t position = 0) : m_data(data) { Seek(position); }

    std::size_t Size() const { return m_data.size(); }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_data.size() - m_position; }
    bool AtEnd() const { return m_position >= m_data.size(); }

    // A position equal to the size is allowed and leaves the reader at its end.
    void Seek(std::size_t position) {
        if (position > m_data.size()) throw DecodeError(kTruncatedFile);
        m_position = position;
    }
    void Skip(std::size_t count) {
        Need(count);
        m_position += count;
    }
    // Returns a view into the same bytes, valid only as long as they are.
    ByteView Take(std::size_t count) {
        Need(count);
        ByteView part = m_data.subspan(m_position, count);
        m_position += count;
        return part;
    }

    std::uint8_t PeekU8() const {
        Need(1);
        return m_data[m_position];
    }
    std::uint8_t U8() {
        Need(1);
        return m_data[m_position++];
    }
    std::uint16_t U16LE() {
        Need(2);
        const std::uint8_t* p = &m_data[m_position];
        m_position += 2;
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t U32LE() {
        Need(4);
        const std::uint8_t* p = &m_data[m_position];
        m_position += 4;
        // The top byte is widened to 32-bit unsigned before the 24-bit shift, so its high bit
        // lands in an unsigned value. Bytes 78 56 34 12 give 0x12345678.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint16_t U16BE() {
        Need(2);
        const std::uint8_t* p = &m_data[m_position];
        m_position += 2;
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::uint32_t U32BE() {
        Need(4);
        const std::uint8_t* p = &m_data[m_position];
        m_position += 4;
        return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }

private:
    // Comparing with Remaining, rather than adding count to the position, cannot overflow for a
    // huge count.
    void Need(std::size_t count) const {
        if (count > Remaining()) throw DecodeError(kTruncatedFile);
    }

    ByteView m_data;
    std::size_t m_position = 0;
};

inline void PutU8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
inline void PutU16LE(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// The low half goes first: 0x12345678 is written as 78 56 34 12.
inline void PutU32LE(Bytes& out, std::uint32_t value) {
    PutU16LE(out, value & 0xFFFF);
    PutU16LE(out, value >> 16);
}
inline void PutU16BE(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}
inline void PutU32BE(Bytes& out, std::uint32_t value) {
    PutU16BE(out, value >> 16);
    PutU16BE(out, value & 0xFFFF);
}
inline void PutText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
// Text cut or padded with zero bytes to exactly size bytes.
inline void PutFixedText(Bytes& out, std::string_view text, std::size_t size) {
    // Example: "ab" at size 4 gives a, b, 0, 0; "abcdef" at size 4 gives a, b, c, d.
    for (std::size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

}  // namespace output::codecs
