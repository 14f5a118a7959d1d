#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imageops/pixel_block_pool.h"
#include "imageops/pixel_types.h"

namespace imageops {

// Hands a picture's pixel block back to the pool it came from.
struct PixelDeleter {
    std::size_t capacity = 0;
    void operator()(std::uint8_t* p) const noexcept { ReturnPixelBlock(p, capacity); }
};

// A size, format or allocation the program refuses, with a message for the user.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest number of pixels one buffer may hold (default 500 megapixels). Readers and
// operations check it before they allocate.
std::int64_t PixelLimit();
void SetPixelLimit(std::int64_t pixels);
// Throws ImageError when width × height is negative, overflows or exceeds the limit, or when
// this thread's SizeApproval refuses it.
void CheckImageSize(std::int64_t width, std::int64_t height);

// While one lives, every size that CheckImageSize passes on this thread goes to `approve`
// first, before anything of that size is allocated: readers check the size from the file's
// header before they decode, so a batch can budget its memory by it. `approve` may wait, and
// refuses a size by throwing ImageError. Scopes nest; the innermost counts.
class SizeApproval {
public:
    explicit SizeApproval(std::function<void(std::int64_t width, std::int64_t height)> approve);
    SizeApproval(const SizeApproval&) = delete;
    SizeApproval& operator=(const SizeApproval&) = delete;
    ~SizeApproval();

    void operator()(std::int64_t width, std::int64_t height) const { m_approve(width, height); }

private:
    std::function<void(std::int64_t, std::int64_t)> m_approve;
    const SizeApproval* m_outer;
};

// Bytes per row: width × bits rounded up to a multiple of 32 bits.
std::int64_t RowLengthFor(std::int64_t width, int bitCount);
int BitCountOf(TPixelFormat format);
int ChannelCountOf(TPixelFormat format);

// One rectangular raster, rows top to bottom, each row starting on a 4-byte boundary, with an
// optional 8-bit alpha plane (0 transparent, 255 opaque) of the same size.
class TImageBuffer {
public:
    TImageBuffer() = default;
    TImageBuffer(int width, int height, TPixelFormat format);
    TImageBuffer(const TImageBuffer& other);
    TImageBuffer& operator=(const TImageBuffer& other);
    TImageBuffer(TImageBuffer&& other) noexcept;
    TImageBuffer& operator=(TImageBuffer&& other) noexcept;
    ~TImageBuffer();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    TPixelFormat PixelFormat() const { return m_format; }
    int BitCount() const { return BitCountOf(m_format); }
    int ChannelCount() const { return ChannelCountOf(m_format); }
    int RowLength() const { return m_rowLength; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    std::uint8_t* ScanLine(int y) { return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_rowLength; }
    const std::uint8_t* ScanLine(int y) const { return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_rowLength; }
    // Row y of a pf24RGB buffer.
    TRGB* RgbLine(int y) { return reinterpret_cast<TRGB*>(ScanLine(y)); }
    const TRGB* RgbLine(int y) const { return reinterpret_cast<const TRGB*>(ScanLine(y)); }

    // Gives the buffer this size and format with zeroed pixels; the old pixels and the
    // alpha plane are dropped. Throws ImageError for a refused size or a format that a
    // buffer cannot hold (pf32f, pfCMYK, pf48RGB, pfCIELab).
    void Allocate(int width, int height, TPixelFormat format);
    // As Allocate, but only the padding at the end of each row is zeroed: for a reader that
    // writes every pixel of every row before anyone looks, and so need not pay for zeroing
    // a reused block of many megabytes.
    void AllocateForOverwrite(int width, int height, TPixelFormat format);
    // A TColor for colour buffers; 0..255 for 8-bit grey; for bilevel, white unless the
    // colour's grey value is below 128.
    void Fill(TColor value);

    // The alpha plane for writing, created filled with 255 when missing. What the caller writes
    // is not known, so the plane is no longer taken to be full until SetFull says so.
    TImageBuffer& GetAlphaChannel();
    const TImageBuffer* AlphaChannel() const { return m_alpha.get(); }
    bool HasAlphaChannel() const { return m_alpha != nullptr; }
    void RemoveAlphaChannel();
    // Installs a pf8g plane of this buffer's size as the alpha plane.
    void SetAlphaChannel(TImageBuffer plane);

    bool IsAlpha() const { return m_isAlpha; }
    // On an alpha plane: true while every value is known to be 255.
    bool Full() const { return m_full; }
    void SetFull(bool full) { m_full = full; }

    // 256 entries for pf8p buffers.
    std::vector<TRGB>& Palette() { return m_palette; }
    const std::vector<TRGB>& Palette() const { return m_palette; }

    // Deep copy of size, format, pixels, palette and alpha plane.
    void Assign(const TImageBuffer& other) { *this = other; }
    void Swap(TImageBuffer& other) noexcept;

    // Composites source over this pf24RGB buffer at (x, y); -1 for a size means the source's
    // own (other sizes resample a copy of the source with the filter first). transparency
    // 0..255 caps the source alpha.
    void MergeWithAlpha(const TImageBuffer& source, int x = 0, int y = 0, int width = -1, int height = -1,
                        int transparency = 255, TResampleFilter filter = TResampleFilter::rfNone,
                        TBlendOperation operation = TBlendOperation::boNormal);

private:
    void AllocateStorage(int width, int height, TPixelFormat format, bool zeroed);

    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_format = TPixelFormat::pfNull;
    int m_rowLength = 0;
    std::unique_ptr<std::uint8_t[], PixelDeleter> m_pixels;
    std::unique_ptr<TImageBuffer> m_alpha;
    std::vector<TRGB> m_palette;
    bool m_isAlpha = false;
    bool m_full = false;
};

}  // namespace imageops
