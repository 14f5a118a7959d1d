/*
 * Gives C library callbacks two plain byte buffers that never throw: a sink that grows by realloc,
 * can be written at any position and records running out of memory in its `failed` flag, and a
 * source that hands out bytes until its end. SinkTake copies the sink's bytes out and frees it,
 * and SinkFree resets it.
 */
#include "output/codecs/c_byte_buffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace output::codecs {

bool SinkWrite(CByteSink& sink, const void* bytes, std::size_t count) {
    // Once a write has failed, every later write is refused, so a library that ignores one false
    // result still cannot leave a gap in the output.
    if (sink.failed) return false;
    const std::size_t end = sink.position + count;
    // The position plus the count wrapped past the largest size_t.
    if (end < sink.position) return sink.failed = true, false;
    if (end > sink.capacity) {
        // Growth starts at 64 KiB and doubles. For example, capacity 0 and end 70,000 give 65,536,
        // then 131,072.
        std::size_t capacity = std::max<std::size_t>(sink.capacity * 2, 1 << 16);
        while (capacity < end) capacity *= 2;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(sink.data, capacity));
        if (!grown) return sink.failed = true, false;
        sink.data = grown;
        sink.capacity = capacity;
    }
    // A writer that sought past the written end leaves a gap. For example, size 10, position 20
    // and a write of 5 zero bytes 10 to 19, and size becomes 25.
    if (sink.position > sink.size) std::memset(sink.data + sink.size, 0, sink.position - sink.size);
    if (count) std::memcpy(sink.data + sink.position, bytes, count);
    sink.position = end;
    sink.size = std::max(sink.size, end);
    return true;
}

Bytes SinkTake(CByteSink& sink) {
    Bytes bytes(sink.data, sink.data + sink.size);
    SinkFree(sink);
    return bytes;
}

void SinkFree(CByteSink& sink) {
    // The reset after freeing makes a second free harmless, so a SinkFreer may still run after
    // SinkTake.
    std::free(sink.data);
    sink = CByteSink{};
}

std::size_t SourceRead(CByteSource& source, void* bytes, std::size_t count) {
    // A position at or past the size gives 0 available bytes, so reads at the end return 0.
    const std::size_t available = source.position < source.size ? source.size - source.position : 0;
    const std::size_t n = std::min(count, available);
    if (n) std::memcpy(bytes, source.data + source.position, n);
    source.position += n;
    return n;
}

}  // namespace output::codecs
