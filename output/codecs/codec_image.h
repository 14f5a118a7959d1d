#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "output/codecs/codec_types.h"

// The picture side of reading and writing, shared by the codecs: sizes checked against the
// pixel limit, rows as bits or colours, alpha and grey tests, the form a writer encodes, depth
// rounding, progress by rows, page prefetching and resolution units.

namespace output::codecs {

// Throws DecodeError with the size refusal's text when width x height must not be allocated
// (zero, negative, overflowing or beyond imageops::PixelLimit()).
void CheckDecodeSize(std::int64_t width, std::int64_t height);
// While one lives on this thread, the readers of formats that record how the picture is meant
// to be shown (EXIF, the TIFF tag) pass that orientation here just before their size check, so
// a read stopped at the size (a header read) still learns which way up the picture stands.
// Scopes nest; the innermost counts.
class OrientationWatch {
public:
    OrientationWatch();
    OrientationWatch(const OrientationWatch&) = delete;
    OrientationWatch& operator=(const OrientationWatch&) = delete;
    ~OrientationWatch();
    int Seen() const { return m_seen; }  // 1..8; 1 when no reader said otherwise

private:
    friend void NoteOrientation(int orientation);
    int m_seen = 1;
    OrientationWatch* m_outer;
};
void NoteOrientation(int orientation);

// The same check for code that must not throw: the refusal's text, or empty.
std::string DecodeSizeRefusal(std::int64_t width, std::int64_t height);

// Checks the size as CheckDecodeSize does and allocates; running out of memory is a
// DecodeError too.
imageops::TImageBuffer AllocateImage(std::int64_t width, std::int64_t height, imageops::TPixelFormat format);

// Deflate expands a byte into at most 1032 and every pixel takes at least one bit: refuses
// (as a truncated file) a width × height that `compressedBytes` of zlib data cannot hold, so a
// few bytes cannot make a reader allocate a huge image before the data turns out missing.
void CheckDeflatedSize(std::int64_t width, std::int64_t height, std::size_t compressedBytes);

// Reports whole percents of rows done, each percent at most once.
class RowProgress {
public:
    RowProgress(const ProgressFn& progress, int rows) : m_progress(progress), m_rows(rows) {}
    void operator()(int rowsDone);

private:
    const ProgressFn& m_progress;
    int m_rows;
    int m_last = -1;
};

// The depth a writer uses for bitsPerSample × samplesPerPixel: the smallest of the allowed
// depths (ascending) that holds it, the largest when none does.
int RoundDepth(int bitsPerSample, int samplesPerPixel, std::initializer_list<int> allowed);

// What a writer encodes: a pf1g or pf24RGB image itself, anything else a pf24RGB copy (with its
// alpha plane). An empty image or a format without a conversion is refused with a DecodeError.
class WritableImage {
public:
    explicit WritableImage(const imageops::TImageBuffer& image);
    WritableImage(const WritableImage&) = delete;
    WritableImage& operator=(const WritableImage&) = delete;
    const imageops::TImageBuffer& operator*() const { return *m_image; }
    const imageops::TImageBuffer* operator->() const { return m_image; }

private:
    imageops::TImageBuffer m_converted;
    const imageops::TImageBuffer* m_image;
};

inline bool BitAt(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBitAt(std::uint8_t* row, int x) {
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
}

// Row y as packed bits, most significant bit leftmost, 1 = white: the bits of a pf1g image, or
// a pf24RGB image thresholded at grey 128. out holds (width + 7) / 8 bytes; unused low bits of
// the last byte are 0.
void BilevelRow(const imageops::TImageBuffer& image, int y, std::uint8_t* out);

// Row y of a pf1g or pf24RGB image as colours.
void RgbRow(const imageops::TImageBuffer& image, int y, imageops::TRGB* out);

// Row y as blue, green, red bytes, with the alpha plane as a fourth byte (255 where the image
// has none) when bytesPerPixel is 4: the pixel layout of BMP, ICO, TGA and HD Photo files.
// scratch holds a row of colours.
void BgrRow(const imageops::TImageBuffer& image, int y, int bytesPerPixel, imageops::TRGB* scratch, std::uint8_t* out);

// Blue, green, red, alpha bytes of one row into colours and alpha values.
void SplitBgra(const std::uint8_t* bgra, imageops::TRGB* rgb, std::uint8_t* alpha, int width);
// Rows of blue, green, red, alpha bytes, `stride` bytes apart, into a pf24RGB picture of their
// size and its alpha plane (made when missing).
void SplitBgraRows(const std::uint8_t* pixels, std::size_t stride, imageops::TImageBuffer& image);

// The picture as rows of bytes one after the other, without padding: `channels` bytes a pixel,
// 3 red, green, blue, or 4 with alpha (255 where the image has none); 1 grey, or 2 grey and
// alpha, for pictures that AllGrey finds grey.
std::vector<std::uint8_t> InterleavedRows(const imageops::TImageBuffer& image, int channels);

// True when every pixel of a pf24RGB buffer has red = green = blue (pf1g counts as grey).
bool AllGrey(const imageops::TImageBuffer& image);

// True when the image has an alpha plane with at least one value below 255.
bool HasTransparency(const imageops::TImageBuffer& image);

// Drops an alpha plane that is entirely 0 or entirely 255: files that store an unused fourth
// byte as 0 must not come out invisible.
void DropUselessAlpha(imageops::TImageBuffer& image);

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

}  // namespace output::codecs
