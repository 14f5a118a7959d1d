#pragma once

#include <cstddef>
#include <cstdint>

#include "output/codecs/codec_types.h"

// Byte buffers that C libraries read from and write to through callbacks (libpng, giflib,
// libtiff, OpenJPEG, jxrlib, libwmf). Kept apart from byte_io.h: some of those libraries'
// headers define macros (U8, U16) that clash with its names.

namespace output::codecs {

// A growing byte buffer that C library callbacks append to without ever throwing: memory
// comes from malloc, and a failed growth only sets `failed`. Plain data, so it may live in
// a frame that a library longjmps across.
struct CByteSink {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::size_t position = 0;  // for writers that seek back (TIFF, JPEG 2000)
    bool failed = false;
};
// Writes at the sink's position, growing it; false (and failed set) when memory runs out.
bool SinkWrite(CByteSink& sink, const void* bytes, std::size_t count);
// Moves the written bytes into a Bytes vector and frees the sink.
Bytes SinkTake(CByteSink& sink);
void SinkFree(CByteSink& sink);
// Frees a sink when the writer leaves, whichever way.
struct SinkFreer {
    CByteSink& sink;
    ~SinkFreer() { SinkFree(sink); }
};

// A byte source for C library read callbacks.
struct CByteSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};
// Copies up to count bytes; returns how many.
std::size_t SourceRead(CByteSource& source, void* bytes, std::size_t count);

}  // namespace output::codecs
