#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "output/codecs/codec_types.h"

namespace output::codecs {

// Throws DecodeError with the size refusal's text when width x height must not be allocated
// (negative, overflowing or beyond imageops::PixelLimit()).
void CheckDecodeSize(std::int64_t width, std::int64_t height);
// The same check for code that must not throw: the refusal's text, or empty.
std::string DecodeSizeRefusal(std::int64_t width, std::int64_t height);

// A reader's reasons for a file that does not decode, in the user's words: the format as the
// user knows it ("JPEG", "TIFF"), what is wrong, and a library's own message, if any, in
// brackets once cleaned of what means nothing to a user (surrounding blanks and line ends, a
// full stop, the capital of an ordinary first word).
std::string CutShortText(std::string_view format);                                   // The GIF file is cut short
std::string DamagedText(std::string_view format, std::string_view detail = {});      // The GIF file is damaged
std::string UnsupportedText(std::string_view format, std::string_view detail = {});  // … uses a feature …

// True when every pixel of a pf24RGB buffer has red = green = blue (pf1g counts as grey).
bool AllGrey(const imageops::TImageBuffer& image);

// Maps the pages of a freshly allocated picture on another core while the calling thread
// decodes into it from the top (with one worker thread: at once, before the decoder starts):
// otherwise the decoder takes one page fault per 4 KB it writes, a large share of the time of
// a fast decoder. The kernel populates pages without changing their contents, so racing the
// decoder is harmless. Does nothing for small pictures or where the kernel cannot populate.
class PagePrefetcher {
public:
    explicit PagePrefetcher(imageops::TImageBuffer& image);
    PagePrefetcher(const PagePrefetcher&) = delete;
    PagePrefetcher& operator=(const PagePrefetcher&) = delete;
    ~PagePrefetcher();

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Pixels per metre for dots per inch, and back.
std::uint32_t DpiToPixelsPerMetre(int dpi);
double PixelsPerMetreToDpi(double pixelsPerMetre);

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

// A byte source for C library read callbacks.
struct CByteSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};
// Copies up to count bytes; returns how many.
std::size_t SourceRead(CByteSource& source, void* bytes, std::size_t count);

}  // namespace output::codecs
