/*
 * Holds the picture helpers that readers and writers share. Size checks turn imageops limits and
 * out-of-memory into DecodeError. Row helpers read a pf1g or pf24RGB buffer as packed bits,
 * colours, BGR(A) or interleaved bytes, and WritableImage ensures a writer only ever sees those
 * two formats. OrientationWatch keeps a thread-local chain of scopes that NoteOrientation reports
 * into. PagePrefetcher may run a thread that touches a new buffer's pages while the decoder fills
 * it.
 */
#include "output/codecs/codec_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"
#include "output/codecs/byte_io.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {
// Innermost watch of this thread, or null; each thread has its own chain, so readers on other
// threads never report into it.
thread_local OrientationWatch* t_orientationWatch = nullptr;
}  // namespace

// Links the new watch in front of the current one; the destructor restores that outer one, so
// watches must end in reverse order of creation.
OrientationWatch::OrientationWatch() : m_outer(t_orientationWatch) { t_orientationWatch = this; }
OrientationWatch::~OrientationWatch() { t_orientationWatch = m_outer; }

void NoteOrientation(int orientation) {
    // Without a live watch the orientation is dropped; within one, the last call wins.
    if (t_orientationWatch) t_orientationWatch->m_seen = orientation;
}

void CheckDecodeSize(std::int64_t width, std::int64_t height) {
    // Non-positive sizes get their own message here, before imageops sees them.
    if (width <= 0 || height <= 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    try {
        imageops::CheckImageSize(width, height);
    } catch (const imageops::ImageError& error) {
        // The imageops limit error is rethrown as DecodeError so callers catch a single type.
        throw DecodeError(error.what());
    }
}

std::string DecodeSizeRefusal(std::int64_t width, std::int64_t height) {
    try {
        CheckDecodeSize(width, height);
        // An empty string means the size is accepted.
        return {};
    } catch (const DecodeError& refused) {
        return refused.what();
    }
}

TImageBuffer AllocateImage(std::int64_t width, std::int64_t height, TPixelFormat format) {
    CheckDecodeSize(width, height);
    try {
        return TImageBuffer(static_cast<int>(width), static_cast<int>(height), format);
    } catch (const imageops::ImageError& error) {
        throw DecodeError(error.what());
    } catch (const std::bad_alloc&) {
        throw DecodeError("Not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                          " image");
    }
}

void CheckDeflatedSize(std::int64_t width, std::int64_t height, std::size_t compressedBytes) {
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    // Products are taken in 64 bits. For example, 100 compressed bytes can hold at most 103,200
    // bytes of pixels, so 1000 × 1000 (125,000 bytes at one bit a pixel) is refused. Non-positive
    // sizes are left to CheckDecodeSize.
    if (width > 0 && height > 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) / 8 > compressedBytes * kMaxDeflateRatio)
        throw DecodeError(kTruncatedFile);
}

void RowProgress::operator()(int rowsDone) {
    // Without a callback or with no rows, nothing is reported.
    if (!m_progress || m_rows <= 0) return;
    // The product is taken in 64 bits so rowsDone × 100 cannot overflow. For example, with 3 rows,
    // 1, 2 and 3 done report 33, 66 and 100.
    const int percent = static_cast<int>(static_cast<std::int64_t>(rowsDone) * 100 / m_rows);
    // m_last starts at -1, so 0% is reported once and repeated percents are skipped.
    if (percent != m_last) {
        m_last = percent;
        m_progress(percent);
    }
}

int RoundDepth(int bitsPerSample, int samplesPerPixel, std::initializer_list<int> allowed) {
    // For example, 8 × 3 = 24 with allowed {1, 4, 8, 24} gives 24, while 16 × 3 = 48 fits none and
    // also gives the last value, 24. An empty list gives 0.
    const long long depth = static_cast<long long>(bitsPerSample) * samplesPerPixel;
    int chosen = 0;
    for (int d : allowed) {
        chosen = d;
        if (depth <= d) break;
    }
    return chosen;
}

// m_image points at the caller's image unless a conversion is needed. That is why copying is
// deleted: a copy would point into the other object's m_converted.
WritableImage::WritableImage(const TImageBuffer& image) : m_image(&image) {
    if (image.Empty()) throw DecodeError("The image is empty");
    if (image.PixelFormat() == TPixelFormat::pf1g || image.PixelFormat() == TPixelFormat::pf24RGB) return;
    try {
        m_converted = imageops::ToRgb24(image);
    } catch (const imageops::ImageError&) {
        throw DecodeError(std::string("Cannot write an image of pixel format ") +
                          imageops::PixelFormatName(image.PixelFormat()));
    }
    m_image = &m_converted;
}

void BilevelRow(const TImageBuffer& image, int y, std::uint8_t* out) {
    const int width = image.Width();
    const int bytes = (width + 7) / 8;
    if (image.PixelFormat() == TPixelFormat::pf1g) {
        std::memcpy(out, image.ScanLine(y), bytes);
        // Clears the unused low bits of the last byte. For example, width 10 gives 2 bytes, and
        // 0xFF00 >> 2 truncated to a byte is 0xC0, which keeps the two leftmost bits.
        if (width % 8) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        return;
    }
    // Only bits for light pixels are set, so the row is zeroed first.
    std::memset(out, 0, bytes);
    const TRGB* px = image.RgbLine(y);
    for (int x = 0; x < width; ++x)
        if (imageops::RGBToGray(px[x]) >= 128) SetBitAt(out, x);
}

void RgbRow(const TImageBuffer& image, int y, TRGB* out) {
    const int width = image.Width();
    if (image.PixelFormat() == TPixelFormat::pf1g) {
        const std::uint8_t* bits = image.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = BitAt(bits, x) ? 255 : 0;
            out[x] = TRGB{v, v, v};
        }
        return;
    }
    // Any format other than pf1g is read as pf24RGB, which WritableImage guarantees for writers.
    std::memcpy(out, image.RgbLine(y), static_cast<std::size_t>(width) * sizeof(TRGB));
}

void BgrRow(const TImageBuffer& image, int y, int bytesPerPixel, TRGB* scratch, std::uint8_t* out) {
    RgbRow(image, y, scratch);
    const int width = image.Width();
    // Any bytesPerPixel other than 3 takes the four-byte layout. out must hold width ×
    // bytesPerPixel bytes.
    if (bytesPerPixel == 3) {
        for (int x = 0; x < width; ++x, out += 3) out[0] = scratch[x].b, out[1] = scratch[x].g, out[2] = scratch[x].r;
        return;
    }
    const std::uint8_t* alpha = image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y) : nullptr;
    for (int x = 0; x < width; ++x, out += 4) {
        out[0] = scratch[x].b, out[1] = scratch[x].g, out[2] = scratch[x].r;
        out[3] = alpha ? alpha[x] : 255;
    }
}

void SplitBgra(const std::uint8_t* bgra, TRGB* rgb, std::uint8_t* alpha, int width) {
    for (int x = 0; x < width; ++x, bgra += 4) {
        rgb[x] = TRGB{bgra[0], bgra[1], bgra[2]};
        alpha[x] = bgra[3];
    }
}

void SplitBgraRows(const std::uint8_t* pixels, std::size_t stride, TImageBuffer& image) {
    // GetAlphaChannel gives the existing plane or makes one. The image must already have the rows'
    // width and height. stride may exceed width × 4 for padded rows.
    TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < image.Height(); ++y)
        SplitBgra(pixels + stride * static_cast<std::size_t>(y), image.RgbLine(y), alpha.ScanLine(y), image.Width());
}

std::vector<std::uint8_t> InterleavedRows(const TImageBuffer& image, int channels) {
    const int width = image.Width();
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(image.Height()));
    std::vector<TRGB> row(static_cast<std::size_t>(width));
    for (int y = 0; y < image.Height(); ++y) {
        RgbRow(image, y, row.data());
        const std::uint8_t* alpha = image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y) : nullptr;
        std::uint8_t* out = pixels.data() + stride * static_cast<std::size_t>(y);
        // The generic lambda lets each channel layout's writer be called once per pixel inside the
        // same loop; a missing alpha plane reads as 255.
        const auto put = [&](auto pixel) {
            for (int x = 0; x < width; ++x)
                pixel(row[static_cast<std::size_t>(x)], alpha ? alpha[x] : std::uint8_t{255});
        };
        switch (channels) {
            case 1:
                // Green stands for the grey value, which equals red and blue only when AllGrey
                // holds.
                put([&](TRGB c, std::uint8_t) { *out++ = c.g; });
                break;
            case 2:
                put([&](TRGB c, std::uint8_t a) { *out++ = c.g, *out++ = a; });
                break;
            case 3:
                put([&](TRGB c, std::uint8_t) { *out++ = c.r, *out++ = c.g, *out++ = c.b; });
                break;
            default:
                put([&](TRGB c, std::uint8_t a) { *out++ = c.r, *out++ = c.g, *out++ = c.b, *out++ = a; });
                break;
        }
    }
    return pixels;
}

bool AllGrey(const TImageBuffer& image) {
    if (image.PixelFormat() == imageops::TPixelFormat::pf1g) return true;
    for (int y = 0; y < image.Height(); ++y) {
        const imageops::TRGB* row = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
    }
    return true;
}

bool HasTransparency(const TImageBuffer& image) {
    const TImageBuffer* alpha = image.AlphaChannel();
    if (!alpha) return false;
    for (int y = 0; y < alpha->Height(); ++y) {
        const std::uint8_t* row = alpha->ScanLine(y);
        // The scan stops at the first row holding a value other than 255.
        if (std::any_of(row, row + alpha->Width(), [](std::uint8_t a) { return a != 255; })) return true;
    }
    return false;
}

void DropUselessAlpha(TImageBuffer& image) {
    const TImageBuffer* alpha = image.AlphaChannel();
    if (!alpha) return;
    bool allZero = true;
    bool allOpaque = true;
    // The scan ends early once a row shows the plane is neither all 0 nor all 255. A mixed plane
    // is kept.
    for (int y = 0; y < alpha->Height() && (allZero || allOpaque); ++y) {
        const std::uint8_t* row = alpha->ScanLine(y);
        for (int x = 0; x < alpha->Width(); ++x) {
            allZero = allZero && row[x] == 0;
            allOpaque = allOpaque && row[x] == 255;
        }
    }
    if (allZero || allOpaque) image.RemoveAlphaChannel();
}

PagePrefetcher::PagePrefetcher(TImageBuffer& image) {
#ifdef MADV_POPULATE_WRITE
    static constexpr std::uintptr_t kPage = 4096;
    static constexpr std::uintptr_t kStep = 4u << 20;
    const std::size_t bytes = static_cast<std::size_t>(image.RowLength()) * static_cast<std::size_t>(image.Height());
    // Buffers under 16 MiB are left alone.
    if (bytes < 4 * kStep) return;
    const auto start = reinterpret_cast<std::uintptr_t>(image.ScanLine(0));
    // Start is rounded up and end rounded down to 4 KiB boundaries, so madvise is only given whole
    // pages that lie inside the buffer.
    const std::uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    const auto populate = [this, begin, end] {
        // The walk goes in 4 MiB steps so a stop request is seen between calls. A failing madvise
        // ends the walk without error.
        for (std::uintptr_t at = begin; at < end && !m_stop.load(std::memory_order_relaxed); at += kStep)
            if (::madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0) return;
    };
    // With one core, populating up front still beats a fault per page.
    if (imageops::WorkerThreads() < 2)
        populate();
    else
        m_thread = std::thread(populate);
#else
    (void)image;
#endif
}

PagePrefetcher::~PagePrefetcher() {
    // Setting m_stop and joining keeps the thread from outliving the object. The prefetcher must
    // therefore end before the buffer it walks is freed.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

std::uint32_t DpiToPixelsPerMetre(int dpi) {
    // For example, 300 dpi gives 11,811.02, rounded to 11,811; 72 dpi gives 2,835. Negative values
    // clamp to 0.
    return static_cast<std::uint32_t>(std::clamp(std::lround(dpi / 0.0254), 0L, 0x7FFFFFFFL));
}

// Not rounded: 11,811 pixels per metre comes back as about 299.9994.
double PixelsPerMetreToDpi(double pixelsPerMetre) { return pixelsPerMetre * 0.0254; }

}  // namespace output::codecs
