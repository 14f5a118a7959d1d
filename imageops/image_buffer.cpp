/*
 * Implements the pixel buffer and the size checks around it. Every allocation first rejects
 * unsupported formats, then checks the size against a process-wide pixel limit and the calling
 * thread's innermost SizeApproval, and only then takes a block from the pixel pool. Rows are
 * padded to four bytes, and the pool's capacity travels in the deleter so the block can be handed
 * back. Copies build a complete new buffer and swap it in, and moves swap with an empty one, so a
 * failed copy leaves the target as it was.
 */
#include "imageops/image_buffer.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "imageops/colour_math.h"
#include "imageops/row_bands.h"

namespace imageops {
namespace {

// Shared by all threads: SetPixelLimit on one thread changes the check for every other.
std::atomic<std::int64_t> g_pixelLimit{500'000'000};
// Head of this thread's chain of SizeApproval scopes; each scope links to the one it hid through
// m_outer.
thread_local const SizeApproval* t_sizeApproval = nullptr;

// True for any format not listed as refused, including values outside the enum, since the switch
// falls through to the final return.
bool Allocatable(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pf32f:
        case TPixelFormat::pfCMYK:
        case TPixelFormat::pf48RGB:
        case TPixelFormat::pfCIELab:
            return false;
        case TPixelFormat::pfNull:
        case TPixelFormat::pf1g:
        case TPixelFormat::pf8p:
        case TPixelFormat::pf8g:
        case TPixelFormat::pf16g:
        case TPixelFormat::pf24RGB:
        case TPixelFormat::pf32RGB:
            break;
    }
    return true;
}

// One core does not use up the memory bandwidth: a large picture copies in about half the time
// on two (bench/NOTES.md). Inside a batch worker the operation threads are 1.
void CopyRows(std::uint8_t* target, const std::uint8_t* source, int rowLength, int rows) {
    // Eight MiB; below it one memcpy suffices, e.g. a 1000 × 1000 pf24RGB picture is 3000 × 1000 =
    // 3,000,000 bytes.
    constexpr std::size_t kSplitBytes = std::size_t{8} << 20;
    const auto rowBytes = static_cast<std::size_t>(rowLength);
    if (rowBytes * static_cast<std::size_t>(rows) < kSplitBytes) {
        std::memcpy(target, source, rowBytes * static_cast<std::size_t>(rows));
        return;
    }
    // Each band copies rows begin to end−1 at the same byte offset in both blocks, padding
    // included.
    ForEachRowBand(rows, [&](int begin, int end) {
        const std::size_t offset = rowBytes * static_cast<std::size_t>(begin);
        std::memcpy(target + offset, source + offset, rowBytes * static_cast<std::size_t>(end - begin));
    });
}

}  // namespace

std::int64_t PixelLimit() { return g_pixelLimit.load(); }
void SetPixelLimit(std::int64_t pixels) { g_pixelLimit.store(pixels); }

void CheckImageSize(std::int64_t width, std::int64_t height) {
    // Bounding both sides by the int maximum before multiplying keeps width × height below about
    // 4.6e18, inside int64.
    if (width < 0 || height < 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        throw ImageError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    // E.g. 30000 × 20000 = 600,000,000 exceeds the default 500,000,000 and throws before any
    // approval is asked.
    if (width * height > PixelLimit())
        throw ImageError("Image size " + std::to_string(width) + " x " + std::to_string(height) +
                         " exceeds the limit of " + std::to_string(PixelLimit()) + " pixels");
    // The approval runs only for sizes that passed both checks; it refuses by throwing, which
    // propagates to the allocating caller.
    if (t_sizeApproval) (*t_sizeApproval)(width, height);
}

SizeApproval::SizeApproval(std::function<void(std::int64_t, std::int64_t)> approve)
    : m_approve(std::move(approve)), m_outer(t_sizeApproval) {
    // Scopes are pushed here and popped in the destructor, so on one thread they must end in the
    // reverse order of their creation.
    t_sizeApproval = this;
}

SizeApproval::~SizeApproval() { t_sizeApproval = m_outer; }

// E.g. width 10 at 24 bits: (240 + 31) / 32 × 4 = 32 bytes; at 1 bit: (10 + 31) / 32 × 4 = 4
// bytes.
std::int64_t RowLengthFor(std::int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

int BitCountOf(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pfNull:
            return 0;
        case TPixelFormat::pf1g:
            return 1;
        case TPixelFormat::pf8p:
        case TPixelFormat::pf8g:
            return 8;
        case TPixelFormat::pf16g:
            return 16;
        case TPixelFormat::pf24RGB:
            return 24;
        case TPixelFormat::pf32f:
        case TPixelFormat::pfCMYK:
        case TPixelFormat::pf32RGB:
            return 32;
        case TPixelFormat::pf48RGB:
            return 48;
        case TPixelFormat::pfCIELab:
            return 24;
    }
    // Reached only for values outside the enum.
    return 0;
}

int ChannelCountOf(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pfNull:
            return 0;
        case TPixelFormat::pf24RGB:
        case TPixelFormat::pf48RGB:
        case TPixelFormat::pfCIELab:
        case TPixelFormat::pf32RGB:
            return 3;
        case TPixelFormat::pfCMYK:
            return 4;
        case TPixelFormat::pf1g:
        case TPixelFormat::pf8p:
        case TPixelFormat::pf8g:
        case TPixelFormat::pf16g:
        case TPixelFormat::pf32f:
            break;
    }
    // Grey, palette and float formats, and values outside the enum, count as one channel.
    return 1;
}

const char* PixelFormatName(TPixelFormat format) {
    // Indexed by the enum's integer value, so the order must match the enum's declaration.
    static constexpr const char* kNames[kPixelFormatCount] = {
        "pfNull", "pf1g", "pf8p", "pf8g", "pf16g", "pf24RGB", "pf32f", "pfCMYK", "pf48RGB", "pfCIELab", "pf32RGB"};
    const int i = static_cast<int>(format);
    return i >= 0 && i < kPixelFormatCount ? kNames[i] : "unknown";
}

// Throws as Allocate does, so no half-built buffer is left behind.
TImageBuffer::TImageBuffer(int width, int height, TPixelFormat format) { Allocate(width, height, format); }

TImageBuffer::TImageBuffer(const TImageBuffer& other) { *this = other; }

TImageBuffer& TImageBuffer::operator=(const TImageBuffer& other) {
    if (this == &other) return *this;
    // Everything is built in a local buffer and swapped in at the end: if allocation or the alpha
    // copy throws, *this keeps its old contents.
    TImageBuffer copy;
    // Every byte is copied over, so the block need not be zeroed first.
    copy.AllocateStorage(other.m_width, other.m_height, other.m_format, false);
    // A buffer with zero width or height owns no block, so there is nothing to copy.
    if (other.m_pixels && copy.m_pixels)
        CopyRows(copy.m_pixels.get(), other.m_pixels.get(), other.m_rowLength, other.m_height);
    // The alpha plane is deep-copied through this same operator.
    if (other.m_alpha) copy.m_alpha = std::make_unique<TImageBuffer>(*other.m_alpha);
    copy.m_palette = other.m_palette;
    copy.m_isAlpha = other.m_isAlpha;
    copy.m_full = other.m_full;
    // The old contents end up in copy and are released when it goes out of scope.
    Swap(copy);
    return *this;
}

// Starts as an empty buffer and swaps, so other is left empty with no pixels.
TImageBuffer::TImageBuffer(TImageBuffer&& other) noexcept { Swap(other); }

TImageBuffer& TImageBuffer::operator=(TImageBuffer&& other) noexcept {
    if (this != &other) {
        TImageBuffer taken;
        // other is emptied into taken, then this takes over; this's old contents are freed when
        // taken is destroyed.
        taken.Swap(other);
        Swap(taken);
    }
    return *this;
}

TImageBuffer::~TImageBuffer() = default;

// Copying and moving both depend on this swapping every field, so a new field must be added here
// too.
void TImageBuffer::Swap(TImageBuffer& other) noexcept {
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_format, other.m_format);
    std::swap(m_rowLength, other.m_rowLength);
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_alpha, other.m_alpha);
    std::swap(m_palette, other.m_palette);
    std::swap(m_isAlpha, other.m_isAlpha);
    std::swap(m_full, other.m_full);
}

void TImageBuffer::Allocate(int width, int height, TPixelFormat format) {
    AllocateStorage(width, height, format, true);
}

void TImageBuffer::AllocateForOverwrite(int width, int height, TPixelFormat format) {
    AllocateStorage(width, height, format, false);
    // Bytes the pixels occupy per row, rounded up to whole bytes, e.g. width 10 at 24 bits uses 30
    // of a 32-byte row, so 2 padding bytes per row are zeroed.
    const std::int64_t used = (static_cast<std::int64_t>(width) * BitCountOf(format) + 7) / 8;
    if (used == m_rowLength) return;
    // Only bytes from used to the row end are cleared; the pixel bytes keep whatever the pool
    // block held.
    for (int y = 0; y < m_height; ++y) std::memset(ScanLine(y) + used, 0, static_cast<std::size_t>(m_rowLength - used));
}

void TImageBuffer::AllocateStorage(int width, int height, TPixelFormat format, bool zeroed) {
    if (!Allocatable(format))
        throw ImageError(std::string("Cannot allocate a bitmap of pixel format ") + PixelFormatName(format));
    // Format and size are checked, with the approval, before a block is requested, and the members
    // change only after the block exists, so a throw leaves the buffer unchanged.
    CheckImageSize(width, height);
    const std::int64_t rowLength = RowLengthFor(width, BitCountOf(format));
    const std::int64_t bytes = rowLength * height;
    std::unique_ptr<std::uint8_t[], PixelDeleter> pixels;
    // Zero width or height gives zero bytes, so no block is taken and m_pixels stays null.
    if (bytes > 0) {
        const PixelBlock block = TakePixelBlock(static_cast<std::size_t>(bytes), zeroed);
        if (!block.data)
            throw ImageError("Out of memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                             " image");
        // The deleter records the block's capacity so the block goes back to the pool with its
        // real size.
        pixels = std::unique_ptr<std::uint8_t[], PixelDeleter>(block.data, PixelDeleter{block.capacity});
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_format = format;
    m_rowLength = static_cast<int>(rowLength);
    m_alpha.reset();
    m_palette.clear();
    // Palette entries start as a grey ramp, entry i being (i, i, i).
    if (format == TPixelFormat::pf8p) {
        m_palette.resize(256);
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            m_palette[static_cast<std::size_t>(i)] = TRGB{v, v, v};
        }
    }
}

void TImageBuffer::Fill(TColor value) {
    if (Empty()) return;
    switch (m_format) {
        case TPixelFormat::pf24RGB: {
            const TRGB c = ColorToRGB(value);
            for (int y = 0; y < m_height; ++y) {
                TRGB* row = RgbLine(y);
                for (int x = 0; x < m_width; ++x) row[x] = c;
            }
            break;
        }
        case TPixelFormat::pf32RGB: {
            const TRGB c = ColorToRGB(value);
            for (int y = 0; y < m_height; ++y) {
                std::uint8_t* row = ScanLine(y);
                for (int x = 0; x < m_width; ++x) {
                    // Stored blue, green, red, then a zero fourth byte.
                    row[4 * x] = c.b;
                    row[4 * x + 1] = c.g;
                    row[4 * x + 2] = c.r;
                    row[4 * x + 3] = 0;
                }
            }
            break;
        }
        case TPixelFormat::pf1g: {
            // Whole rows, padding included, become all set or all clear bits, depending on whether
            // the colour's grey value reaches 128.
            const std::uint8_t byte = RGBToGray(ColorToRGB(value)) >= 128 ? 0xFF : 0x00;
            for (int y = 0; y < m_height; ++y) std::memset(ScanLine(y), byte, static_cast<std::size_t>(m_rowLength));
            break;
        }
        case TPixelFormat::pf16g: {
            // Multiplying by 257 spreads 8 bits over 16: 0xFF becomes 65535 and 0x80 becomes
            // 32896.
            const auto v = static_cast<std::uint16_t>((value & 0xFF) * 257);
            for (int y = 0; y < m_height; ++y) {
                auto* row = reinterpret_cast<std::uint16_t*>(ScanLine(y));
                for (int x = 0; x < m_width; ++x) row[x] = v;
            }
            break;
        }
        case TPixelFormat::pfNull:
        case TPixelFormat::pf8p:
        case TPixelFormat::pf8g:
        case TPixelFormat::pf32f:
        case TPixelFormat::pfCMYK:
        case TPixelFormat::pf48RGB:
        case TPixelFormat::pfCIELab:
            for (int y = 0; y < m_height; ++y)
                std::memset(ScanLine(y), value & 0xFF, static_cast<std::size_t>(m_width));
            break;
    }
    // An alpha plane counts as full exactly when it was filled with 255.
    if (m_isAlpha) m_full = (value & 0xFF) == 255;
}

TImageBuffer& TImageBuffer::GetAlphaChannel() {
    if (!m_alpha) {
        // Throws like any allocation when the size is refused.
        auto plane = std::make_unique<TImageBuffer>(m_width, m_height, TPixelFormat::pf8g);
        plane->m_isAlpha = true;
        plane->Fill(255);
        m_alpha = std::move(plane);
    }
    // Cleared on every call, even right after the fill to 255 set it, because the caller may write
    // anything through the returned reference.
    m_alpha->m_full = false;
    return *m_alpha;
}

void TImageBuffer::RemoveAlphaChannel() { m_alpha.reset(); }

void TImageBuffer::SetAlphaChannel(TImageBuffer plane) {
    if (plane.m_width != m_width || plane.m_height != m_height || plane.m_format != TPixelFormat::pf8g)
        throw ImageError("Alpha plane does not match the image");
    plane.m_isAlpha = true;
    plane.m_full = false;
    // The move constructor swaps, so the plane's pixels are taken over rather than copied.
    m_alpha = std::make_unique<TImageBuffer>(std::move(plane));
}

}  // namespace imageops
