/*
 * Helpers the codecs share: size checks that turn an image size refusal into a DecodeError or its
 * text, the user-facing error messages, a grey test, a page prefetcher for freshly allocated
 * pictures, resolution unit conversion, and byte sink and source buffers for C library callbacks.
 * A sink lives from its first SinkWrite until SinkTake or SinkFree, which are what release its
 * buffer.
 */
#include "output/codecs/codec_util.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "imageops/row_bands.h"

namespace output::codecs {

void CheckDecodeSize(std::int64_t width, std::int64_t height) {
    // Zero and negative sides are refused here with their numbers, before imageops looks at them;
    // imageops's own refusal is rethrown with its text, so readers catch one type.
    if (width <= 0 || height <= 0)
        throw DecodeError("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    try {
        imageops::CheckImageSize(width, height);
    } catch (const imageops::ImageError& error) {
        throw DecodeError(error.what());
    }
}

std::string DecodeSizeRefusal(std::int64_t width, std::int64_t height) {
    try {
        CheckDecodeSize(width, height);
        return {};
    } catch (const DecodeError& refused) {
        return refused.what();
    }
}

namespace {

std::string Bracketed(std::string_view detail) {
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.back()))) detail.remove_suffix(1);
    if (!detail.empty() && detail.back() == '.') detail.remove_suffix(1);
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.front()))) detail.remove_prefix(1);
    if (detail.empty()) return {};
    std::string text(detail);
    // "Bogus marker length" reads on as "bogus marker length"; "IDAT: CRC error" keeps its capitals.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return " (" + text + ")";
}

}  // namespace

std::string CutShortText(std::string_view format) { return "The " + std::string(format) + " file is cut short"; }

std::string DamagedText(std::string_view format, std::string_view detail) {
    return "The " + std::string(format) + " file is damaged" + Bracketed(detail);
}

std::string UnsupportedText(std::string_view format, std::string_view detail) {
    return "The " + std::string(format) + " file uses a feature this program cannot read" + Bracketed(detail);
}

bool AllGrey(const imageops::TImageBuffer& image) {
    // pf1g returns at once; any other format is read as TRGB rows, and an empty picture counts as
    // grey.
    if (image.PixelFormat() == imageops::TPixelFormat::pf1g) return true;
    for (int y = 0; y < image.Height(); ++y) {
        const imageops::TRGB* row = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
    }
    return true;
}

PagePrefetcher::PagePrefetcher(imageops::TImageBuffer& image) {
#ifdef MADV_POPULATE_WRITE
    static constexpr std::uintptr_t kPage = 4096;
    static constexpr std::uintptr_t kStep = 4u << 20;
    const std::size_t bytes = static_cast<std::size_t>(image.RowLength()) * static_cast<std::size_t>(image.Height());
    // Pictures under 16 MB (four 4 MB steps) are left to fault in as usual.
    if (bytes < 4 * kStep) return;
    const auto start = reinterpret_cast<std::uintptr_t>(image.ScanLine(0));
    // begin rounds the first row's address up to a page and end rounds the last byte down, so only
    // whole pages inside the buffer are touched: a start of 0x10010 gives begin 0x11000.
    const std::uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    const auto populate = [this, begin, end] {
        // Works in 4 MB steps and checks the stop flag between them, so the destructor can cut it
        // short; the first madvise that fails ends the loop.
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
    // The thread touches the picture's pages, so the flag is raised and the thread joined here;
    // the prefetcher must therefore be destroyed before the picture is freed.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

std::uint32_t DpiToPixelsPerMetre(int dpi) {
    // 300 dpi gives 300 / 0.0254 = 11811.02, rounded to 11811; negative values clamp to 0 and huge
    // ones to the largest positive 32-bit value.
    return static_cast<std::uint32_t>(std::clamp(std::lround(dpi / 0.0254), 0L, 0x7FFFFFFFL));
}

double PixelsPerMetreToDpi(double pixelsPerMetre) { return pixelsPerMetre * 0.0254; }

bool SinkWrite(CByteSink& sink, const void* bytes, std::size_t count) {
    if (sink.failed) return false;
    const std::size_t end = sink.position + count;
    if (end < sink.position) return sink.failed = true, false;
    if (end > sink.capacity) {
        // Capacity at least doubles, from 64 KB up, until it holds the end: a first write of 100
        // bytes allocates 65536. If realloc fails, the old buffer stays and only failed is set.
        std::size_t capacity = std::max<std::size_t>(sink.capacity * 2, 1 << 16);
        while (capacity < end) capacity *= 2;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(sink.data, capacity));
        if (!grown) return sink.failed = true, false;
        sink.data = grown;
        sink.capacity = capacity;
    }
    // After a seek past the written end, the gap between size and position is zeroed, so it holds
    // no leftover malloc bytes.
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
    std::free(sink.data);
    sink = CByteSink{};
}

std::size_t SourceRead(CByteSource& source, void* bytes, std::size_t count) {
    const std::size_t available = source.position < source.size ? source.size - source.position : 0;
    const std::size_t n = std::min(count, available);
    if (n) std::memcpy(bytes, source.data + source.position, n);
    source.position += n;
    return n;
}

}  // namespace output::codecs
