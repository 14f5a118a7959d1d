/*
 * Run-length coding in the PackBits format. PackBits appends to whatever out already holds, and
 * UnpackBits writes into a span whose size says how much to decode.
 */
#include "output/codecs/packbits.h"

#include <algorithm>

namespace output::codecs {

void PackBits(std::span<const std::uint8_t> data, Bytes& out) {
    const std::size_t size = data.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i]) ++run;
        // A run of 2 to 128 equal bytes becomes a repeat: three 'A' bytes are written as 254
        // followed by 'A'.
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal stops before two equal bytes, which can then start a repeat, or at 128 bytes.
        // Header 0 means one byte.
        std::size_t j = i + 1;
        while (j < size && j - i < 128 && !(j + 1 < size && data[j] == data[j + 1])) ++j;
        out.push_back(static_cast<std::uint8_t>(j - i - 1));
        out.insert(out.end(), data.begin() + i, data.begin() + j);
        i = j;
    }
}

bool UnpackBits(ByteView packed, std::span<std::uint8_t> out) {
    std::size_t in = 0, at = 0;
    while (at < out.size()) {
        if (in >= packed.size()) return false;
        const std::uint8_t header = packed[in++];
        if (header < 128) {
            const std::size_t count = header + 1u;
            if (count > packed.size() - in || count > out.size() - at) return false;
            std::copy_n(packed.begin() + in, count, out.begin() + at);
            in += count;
            at += count;
        } else if (header > 128) {
            const std::size_t count = 257u - header;
            if (in >= packed.size() || count > out.size() - at) return false;
            std::fill_n(out.begin() + at, count, packed[in++]);
            at += count;
        }
    }
    // Packed bytes left over once out is full are ignored.
    return true;
}

}  // namespace output::codecs
