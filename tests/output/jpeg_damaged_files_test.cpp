// How the JPEG reader meets files that are cut short, corrupt, or built to cost time or memory.

#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "io_test_helpers.h"
#include "output/codecs/jpeg.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHOTERRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PHOTERRA_ASAN 1
#endif

#ifdef PHOTERRA_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using testing_support::SameImage;

std::atomic<std::size_t> g_largestAllocation{0};

#ifdef PHOTERRA_ASAN
void NoteAllocation(const volatile void*, std::size_t size) {
    std::size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void NoteFree(const volatile void*) {}
#endif

// The largest single block allocated while `run` runs (by us or by libjpeg); -1 when this build
// cannot watch allocations (only the sanitizer build can).
template <typename Run>
long long LargestAllocationDuring(Run run) {
#ifdef PHOTERRA_ASAN
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
    g_largestAllocation = 0;
    run();
    return installed ? static_cast<long long>(g_largestAllocation.load()) : -1;
#else
    run();
    return -1;
#endif
}

std::size_t Find(const Bytes& file, std::uint8_t marker, std::size_t from = 0) {
    for (std::size_t i = from; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == marker) return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return file.size();
}

// Where the entropy-coded data of the scan whose SOS marker is at `sos` begins.
std::size_t ScanData(const Bytes& file, std::size_t sos) { return sos + 2 + (file[sos + 2] << 8 | file[sos + 3]); }

Bytes Cut(const Bytes& file, std::size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

// A grey progressive JPEG of two kinds of scan: one for the DC coefficients, then `acScans`
// copies of one scan that carries all AC coefficients at full precision. libjpeg's encoder
// writes the script once; the copies are spliced in, as a hostile file would repeat them:
// each copy decodes the same coefficients again, which the format allows.
Bytes RepeatedScans(const TImageBuffer& picture, int acScans) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    static const jpeg_scan_info kScript[] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
    info.scan_info = kScript;
    info.num_scans = 2;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) row[static_cast<std::size_t>(x)] = picture.RgbLine(y)[x].g;
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const Bytes file(out, out + size);
    std::free(out);

    const std::size_t acScan = Find(file, 0xDA, Find(file, 0xDA) + 2), end = Find(file, 0xD9, acScan);
    Bytes spliced = Cut(file, end);
    for (int i = 1; i < acScans; ++i) spliced.insert(spliced.end(), file.begin() + acScan, file.begin() + end);
    spliced.insert(spliced.end(), {0xFF, 0xD9});
    return spliced;
}

TImageBuffer GreyOf(const TImageBuffer& picture) {
    TImageBuffer grey = picture;
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) {
            const std::uint8_t g = grey.RgbLine(y)[x].g;
            grey.RgbLine(y)[x] = imageops::TRGB{g, g, g};
        }
    return grey;
}

void ExpectRefused(const Bytes& file, const std::string& reason, const std::string& what) {
    try {
        ReadJpeg(file);
        ADD_FAILURE() << what << ": decoded";
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << what << ": " << error.what();
    }
}

// A file that ends before its last row, or whose data libjpeg finds corrupt, is an error, not
// a picture with a grey or smeared remainder. A file that lacks only the end-of-image marker
// after complete data still decodes.
TEST(JpegDamagedFiles, CutShortOrCorruptDataIsRefused) {
    const TImageBuffer picture = io_test::Gradient(96, 80);
    output::TIOParams progressive;
    progressive.JPEG_PROGRESSIVE = true;
    const Bytes baseline = WriteJpeg(picture, {}), layered = WriteJpeg(picture, progressive);
    const std::size_t data = ScanData(baseline, Find(baseline, 0xDA));
    const std::size_t secondScan = Find(layered, 0xDA, Find(layered, 0xDA) + 2);

    Bytes corrupt = baseline;  // stuffed FF bytes: a run of one-bits no Huffman code has
    for (std::size_t i = data + 40; i < data + 80; i += 2) corrupt[i] = 0xFF, corrupt[i + 1] = 0x00;

    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"baseline cut in its data", Cut(baseline, (data + baseline.size()) / 2), "cut short"},
        {"baseline cut after the scan header", Cut(baseline, data), "cut short"},
        {"baseline cut inside its tables", Cut(baseline, data - 30), "cut short"},
        {"progressive cut after the first scan", Cut(layered, secondScan), "cut short"},
        {"progressive cut in its last scan", Cut(layered, layered.size() - 40), "cut short"},
        {"baseline with corrupt data", corrupt, "damaged"},
    };
    for (const Case& c : cases) ExpectRefused(c.file, c.reason, c.what);

    for (const Bytes& whole : {baseline, layered}) {
        const Bytes noEnd = Cut(whole, whole.size() - 2);
        EXPECT_TRUE(SameImage(ReadJpeg(noEnd).image, ReadJpeg(whole).image));
    }
}

// A few hundred bytes claiming 20000 × 20000 pixels (1.2 GB decoded) are refused before the
// picture, or libjpeg's coefficient memory for a progressive file, is allocated.
TEST(JpegDamagedFiles, AHeaderWithoutDataAllocatesNothingBig) {
    output::TIOParams progressive;
    progressive.JPEG_PROGRESSIVE = true;
    for (const output::TIOParams& o : {output::TIOParams{}, progressive}) {
        Bytes file = WriteJpeg(io_test::Gradient(16, 16), o);
        const std::size_t sof = Find(file, o.JPEG_PROGRESSIVE ? 0xC2 : 0xC0);
        for (const std::size_t at : {sof + 5, sof + 7}) file[at] = 20000 >> 8, file[at + 1] = 20000 & 255;
        const Bytes headerOnly = Cut(file, ScanData(file, Find(file, 0xDA)));
        const long long largest = LargestAllocationDuring([&] { ExpectRefused(headerOnly, "cut short", "header"); });
        if (largest >= 0) {
            EXPECT_LT(largest, 64 << 20) << o.JPEG_PROGRESSIVE;
        }
    }
}

// Every scan of a progressive file passes over the whole picture: thousands of scans in a
// small file would take minutes. A file within the limit decodes as usual.
TEST(JpegDamagedFiles, ProgressiveScansAreLimited) {
    const TImageBuffer picture = io_test::Gradient(64, 48);
    const TImageBuffer once = ReadJpeg(RepeatedScans(picture, 1)).image;
    EXPECT_TRUE(SameImage(once, GreyOf(picture), 8));
    EXPECT_TRUE(SameImage(ReadJpeg(RepeatedScans(picture, 400)).image, once));
    ExpectRefused(RepeatedScans(picture, 600), "scans", "600 scans");
}

}  // namespace
