#include "output/codecs/png_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <queue>

namespace output::codecs {
namespace {

enum RowFilter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Writes the filter byte and the filtered row to out (n + 1 bytes).
void FilterRow(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
               std::uint8_t* out) {
    *out++ = filter;
    const std::size_t lead = std::min(bpp, n);
    switch (filter) {
        case kNone:
            std::memcpy(out, row, n);
            return;
        case kSub:
            std::memcpy(out, row, lead);
            for (std::size_t i = lead; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
            return;
        case kUp:
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            return;
        case kAverage:
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (prev[i] >> 1));
            for (std::size_t i = lead; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
            return;
        case kPaeth:
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            for (std::size_t i = lead; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - PaethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
            return;
    }
}

// The sum of the filtered bytes taken as signed differences: small where the filter predicts
// the row well.
std::uint64_t DifferenceSum(const std::uint8_t* filtered, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
    return sum;
}

// The bytes a single Huffman code for the whole data would take: the sum of the inner node
// weights of its code tree. A floor estimate of a stream without matches.
std::uint64_t HuffmanOnlyBytes(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint64_t, 257> counts{};
    for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
    counts[256] = 1;  // end of block
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> weights;
    for (const std::uint64_t count : counts)
        if (count) weights.push(count);
    std::uint64_t bits = 0;
    while (weights.size() > 1) {
        const std::uint64_t a = weights.top();
        weights.pop();
        const std::uint64_t merged = a + weights.top();
        weights.pop();
        bits += merged;
        weights.push(merged);
    }
    return bits / 8;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

[[noreturn]] void OutOfMemory() { throw DecodeError("Not enough memory to write the PNG file"); }

Bytes LibdeflateStream(const std::uint8_t* data, std::size_t size, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) OutOfMemory();
    Bytes out(libdeflate_zlib_compress_bound(compressor.get(), size));
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size());
    if (written == 0) OutOfMemory();  // cannot happen with the bound's room
    out.resize(written);
    return out;
}

// zlib's stream with libpng's settings; empty when zlib fails.
Bytes ZlibStream(const std::uint8_t* data, std::size_t size, int level, int strategy) {
    z_stream z{};
    if (size > std::numeric_limits<uInt>::max() || deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return {};
    Bytes out(deflateBound(&z, size));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : Bytes{};
}

// Large data is judged by samples before it is compressed once: kProbes pieces of kProbeBytes
// spread evenly over it, each compressed on its own. Smaller data is compressed by zlib as well
// as by libdeflate, and the smaller stream kept.
constexpr std::size_t kProbes = 8;
constexpr std::size_t kProbeBytes = std::size_t{64} << 10;
constexpr std::size_t kProbedFromBytes = 4 * kProbes * kProbeBytes;

// The sum of size(piece, bytes) over the probes of data.
template <class Size>
std::uint64_t OverProbes(const std::vector<std::uint8_t>& data, const Size& size) {
    const std::size_t gap = (data.size() - kProbeBytes) / (kProbes - 1);
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < kProbes; ++k) total += size(data.data() + k * gap, kProbeBytes);
    return total;
}

}  // namespace

PngImageData::PngImageData(TPngFilter filter, int bytesPerPixel, bool paletteOrPacked, std::size_t reserveBytes)
    : m_filter(filter == TPngFilter::Adaptive && paletteOrPacked ? TPngFilter::None : filter),
      m_bpp(static_cast<std::size_t>(std::max(1, bytesPerPixel))) {
    m_filtered.reserve(reserveBytes);
}

void PngImageData::BeginPass(std::size_t rowBytes) {
    m_rowBytes = rowBytes;
    m_previous.assign(rowBytes, 0);
    if (m_filter == TPngFilter::Adaptive) m_trial.resize(5 * (rowBytes + 1));
}

void PngImageData::AddRow(const std::uint8_t* row) {
    const std::size_t n = m_rowBytes;
    const std::size_t at = m_filtered.size();
    m_filtered.resize(at + n + 1);
    std::uint8_t* out = m_filtered.data() + at;
    const std::uint8_t* prev = m_previous.data();
    switch (m_filter) {
        case TPngFilter::None:
            FilterRow(kNone, row, prev, n, m_bpp, out);
            break;
        case TPngFilter::Sub:
            FilterRow(kSub, row, prev, n, m_bpp, out);
            break;
        case TPngFilter::Paeth:
            FilterRow(kPaeth, row, prev, n, m_bpp, out);
            break;
        case TPngFilter::Adaptive: {
            // Each of the five filters, keeping the first with the least difference sum.
            std::size_t best = 0;
            std::uint64_t bestSum = 0;
            for (std::size_t f = kNone; f <= kPaeth; ++f) {
                std::uint8_t* trial = m_trial.data() + f * (n + 1);
                FilterRow(static_cast<RowFilter>(f), row, prev, n, m_bpp, trial);
                const std::uint64_t sum = DifferenceSum(trial + 1, n);
                if (f == kNone || sum < bestSum) best = f, bestSum = sum;
            }
            std::memcpy(out, m_trial.data() + best * (n + 1), n + 1);
            break;
        }
    }
    std::memcpy(m_previous.data(), row, n);
}

Bytes PngImageData::Compress(int level) {
    level = std::clamp(level, 0, 9);
    const std::uint8_t* data = m_filtered.data();
    const std::size_t size = m_filtered.size();
    // libdeflate's levels follow zlib's, except that its first is a much simpler match finder
    // that falls well behind zlib's on smooth pictures; its second is about as fast.
    const int mapped = level == 1 ? 2 : level;
    const int strategy = m_filter == TPngFilter::None ? Z_DEFAULT_STRATEGY : Z_FILTERED;
    const auto libdeflateSize = [](int at) {
        return [at](const std::uint8_t* piece, std::size_t bytes) { return LibdeflateStream(piece, bytes, at).size(); };
    };
    Bytes best;
    bool zlibMayWin = level > 0;
    bool grainy = false;
    if (level > 0 && size >= kProbedFromBytes) {
        const std::uint64_t zlib = OverProbes(m_filtered, [&](const std::uint8_t* piece, std::size_t bytes) {
            return ZlibStream(piece, bytes, level, strategy).size();
        });
        // Grainy rows (photographs, scans, noise) repeat almost no string a match could take:
        // libdeflate's fastest level then comes within 3 % of the bytes' Huffman code alone,
        // and every level's stream is about that code. The fastest takes half the time of the
        // lazy levels, and where it is no larger than zlib's on the probes it is taken.
        const std::uint64_t fastest = OverProbes(m_filtered, libdeflateSize(1));
        const std::uint64_t huffman = OverProbes(m_filtered, HuffmanOnlyBytes);
        if (fastest * 100 >= huffman * 97 && fastest <= zlib) {
            best = LibdeflateStream(data, size, 1);
            zlibMayWin = false;
            grainy = true;
        } else {
            zlibMayWin = OverProbes(m_filtered, libdeflateSize(mapped)) > zlib;
        }
    }
    if (best.empty()) best = LibdeflateStream(data, size, mapped);
    // libdeflate is the faster of the two and mostly the smaller, but not always: zlib's lazy
    // matching finds longer runs in very repetitive rows, and on noisy filtered rows its rule
    // against short far matches leaves literals that code better. Where the data compresses
    // to a quarter or less, or the probes found zlib's stream smaller, zlib's stream is made
    // too, and on noisy rows (where a code for the bytes alone promises to beat libdeflate;
    // grainy rows' probes have already measured that) zlib's matchless one; the smaller is kept.
    const auto keepSmaller = [&best](Bytes other) {
        if (!other.empty() && other.size() < best.size()) best = std::move(other);
    };
    if (level > 0) {
        const bool repetitive = best.size() * 4 <= size;
        const bool noisy = !repetitive && !grainy && HuffmanOnlyBytes(data, size) < best.size();
        if (repetitive || zlibMayWin) keepSmaller(ZlibStream(data, size, level, strategy));
        if (noisy) keepSmaller(ZlibStream(data, size, level, Z_HUFFMAN_ONLY));
    }
    std::vector<std::uint8_t>().swap(m_filtered);
    return best;
}

}  // namespace output::codecs
