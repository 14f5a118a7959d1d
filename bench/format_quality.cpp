// Size, encoding time and fidelity of the WebP, AVIF, HEIC and JPEG XL writers at a few settings
// each, beside JPEG, on the pictures given: what the format record's defaults were chosen from
// (bench/format_quality.sh, figures in bench/NOTES.md). For each setting, the mean over the
// pictures of: bits per pixel; CPU milliseconds per megapixel of the encode, all threads
// counted, with one thread asked for as in a batch of a picture per core; PSNR over red, green
// and blue; and SSIM of the luma (8 x 8 windows every 4 pixels). Our own readers decode the
// files, which read them as the libraries' own decoders do.
//
//   format_quality FILE.jpg...
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "imageops/row_bands.h"
#include "output/codecs/avif.h"
#include "output/codecs/heif.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/jpeg_xl.h"
#include "output/codecs/webp.h"

namespace {

using imageops::TImageBuffer;
using output::TIOParams;
using namespace output::codecs;

// One row of the results table. set writes this setting's fields into a fresh TIOParams, write
// encodes with them, and read must be the decoder that matches write, because its output is scored
// against the source picture.
struct Setting {
    const char* label;
    std::function<void(TIOParams&)> set;
    Bytes (*write)(const TImageBuffer&, const TIOParams&, const ProgressFn&);
    DecodedImage (*read)(ByteView, const ProgressFn&);
};

// Each helper captures its arguments by value and returns a setter that assigns only its own
// format's fields, so every other field keeps the TIOParams default. The rows print in the order
// of this vector.
std::vector<Setting> Settings() {
    const auto webp = [](int quality, int method) {
        return [=](TIOParams& p) { p.WEBP_QUALITY = quality, p.WEBP_METHOD = method; };
    };
    const auto avif = [](int quality, int speed, output::TAvifChroma chroma) {
        return [=](TIOParams& p) { p.AVIF_QUALITY = quality, p.AVIF_SPEED = speed, p.AVIF_CHROMA = chroma; };
    };
    const auto jxl = [](int quality, int effort) {
        return [=](TIOParams& p) { p.JXL_QUALITY = quality, p.JXL_EFFORT = effort; };
    };
    const auto heic = [](int quality) { return [=](TIOParams& p) { p.HEIC_QUALITY = quality; }; };
    const auto jpeg = [](int quality) { return [=](TIOParams& p) { p.JPEG_QUALITY = quality; }; };
    using output::TAvifChroma;
    return {
        {"JPEG q80", jpeg(80), WriteJpeg, ReadJpeg},
        {"JPEG q90", jpeg(90), WriteJpeg, ReadJpeg},
        {"WebP q70 m4", webp(70, 4), WriteWebp, ReadWebp},
        {"WebP q75 m4", webp(75, 4), WriteWebp, ReadWebp},
        {"WebP q80 m4", webp(80, 4), WriteWebp, ReadWebp},
        {"WebP q85 m4", webp(85, 4), WriteWebp, ReadWebp},
        {"WebP q90 m4", webp(90, 4), WriteWebp, ReadWebp},
        {"WebP q80 m2", webp(80, 2), WriteWebp, ReadWebp},
        {"WebP q80 m6", webp(80, 6), WriteWebp, ReadWebp},
        {"AVIF q50 s6", avif(50, 6, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q60 s6", avif(60, 6, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q65 s6", avif(65, 6, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q70 s6", avif(70, 6, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q60 s4", avif(60, 4, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q60 s8", avif(60, 8, TAvifChroma::Yuv420), WriteAvif, ReadAvif},
        {"AVIF q60 s6 4:4:4", avif(60, 6, TAvifChroma::Yuv444), WriteAvif, ReadAvif},
        {"HEIC q40", heic(40), WriteHeic, ReadHeif},
        {"HEIC q50", heic(50), WriteHeic, ReadHeif},
        {"HEIC q60", heic(60), WriteHeic, ReadHeif},
        {"HEIC q70", heic(70), WriteHeic, ReadHeif},
        {"JPEG XL q75 e7", jxl(75, 7), WriteJpegXl, ReadJpegXl},
        {"JPEG XL q80 e7", jxl(80, 7), WriteJpegXl, ReadJpegXl},
        {"JPEG XL q85 e7", jxl(85, 7), WriteJpegXl, ReadJpegXl},
        {"JPEG XL q90 e7", jxl(90, 7), WriteJpegXl, ReadJpegXl},
        {"JPEG XL q85 e5", jxl(85, 5), WriteJpegXl, ReadJpegXl},
        {"JPEG XL q85 e3", jxl(85, 3), WriteJpegXl, ReadJpegXl},
    };
}

// Mean squared error over the red, green and blue of every pixel, turned into decibels. For
// example, an MSE of 65.025 gives 10·log10(65025 / 65.025) = 30 dB. The loops use a's size to read
// b, so b must be at least as wide and tall as a.
double Psnr(const TImageBuffer& a, const TImageBuffer& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const imageops::TRGB* p = a.RgbLine(y);
        const imageops::TRGB* q = b.RgbLine(y);
        for (int x = 0; x < a.Width(); ++x)
            for (const auto& [u, v] : {std::pair{p[x].r, q[x].r}, {p[x].g, q[x].g}, {p[x].b, q[x].b}})
                sum += (u - v) * (u - v);
    }
    const double mse = sum / (3.0 * a.Width() * a.Height());
    // Identical pictures have an MSE of 0, and the log would then be infinite. The fixed 99 keeps
    // the mean over the pictures finite.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Luma with the Rec. 601 weights, stored row-major so that index y·width + x finds pixel (x, y),
// which is how Ssim indexes it.
std::vector<double> Luma(const TImageBuffer& image) {
    std::vector<double> luma;
    luma.reserve(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) {
        const imageops::TRGB* row = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x) luma.push_back(0.299 * row[x].r + 0.587 * row[x].g + 0.114 * row[x].b);
    }
    return luma;
}

// Mean SSIM over 8 × 8 windows placed every 4 pixels, so neighbouring windows overlap by half. A
// window must fit entirely inside the picture, so a strip at the right and bottom edges can go
// unscored. For example, a width of 10 allows x = 0 only, because 4 + 8 = 12 > 10. Both pictures
// are indexed with a's width, so they must be the same size.
double Ssim(const TImageBuffer& a, const TImageBuffer& b) {
    const std::vector<double> p = Luma(a), q = Luma(b);
    const std::size_t width = static_cast<std::size_t>(a.Width());
    // The usual stabilising constants (0.01·255)² and (0.03·255)². They keep the ratio finite in
    // flat, dark windows where the means and variances are near 0.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    for (int y = 0; y + 8 <= a.Height(); y += 4)
        for (int x = 0; x + 8 <= a.Width(); x += 4) {
            double sp = 0, sq = 0, spp = 0, sqq = 0, spq = 0;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const std::size_t at = static_cast<std::size_t>(y + j) * width + static_cast<std::size_t>(x + i);
                    sp += p[at], sq += q[at], spp += p[at] * p[at], sqq += q[at] * q[at], spq += p[at] * q[at];
                }
            const double mp = sp / 64, mq = sq / 64;
            // Population variance and covariance, taken as E[x²] − mean² over the 64 samples.
            const double vp = spp / 64 - mp * mp, vq = sqq / 64 - mq * mq, cov = spq / 64 - mp * mq;
            total += (2 * mp * mq + c1) * (2 * cov + c2) / ((mp * mp + mq * mq + c1) * (vp + vq + c2));
            ++windows;
        }
    // A picture smaller than 8 pixels in either direction has no windows and counts as a perfect
    // 1.
    return windows ? total / windows : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.jpg...\n", argv[0]);
        return 2;
    }
    // One worker thread, so the encoder's CPU time is measured as it would be in a batch with one
    // picture per core.
    imageops::SetWorkerThreads(1);
    std::vector<TImageBuffer> pictures;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::uint8_t> file;
        // A true result from ReadInputFile is treated as failure. Every input is decoded as JPEG
        // before any setting runs.
        if (base::ReadInputFile(argv[i], file, base::kNoSizeLimit)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        pictures.push_back(ReadJpeg(file).image);
    }
    std::printf("%-18s %8s %10s %8s %8s\n", "setting", "bpp", "CPU ms/MP", "PSNR dB", "SSIM");
    for (const Setting& setting : Settings()) {
        double bits = 0, cpu = 0, psnr = 0, ssim = 0;
        for (const TImageBuffer& picture : pictures) {
            // A fresh TIOParams for each picture, so no setting carries over another's fields.
            TIOParams params;
            setting.set(params);
            // std::clock counts the CPU time of the whole process, all threads included. Only the
            // encode is timed; the decode and the metrics fall outside it.
            const std::clock_t start = std::clock();
            const Bytes encoded = setting.write(picture, params, {});
            const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            const TImageBuffer decoded = setting.read(encoded, {}).image;
            const double pixels = static_cast<double>(picture.Width()) * picture.Height();
            // Bits per pixel: 600000 bytes on 12 megapixels gives 8·600000 / 12e6 = 0.4.
            bits += 8.0 * static_cast<double>(encoded.size()) / pixels;
            // Milliseconds per megapixel: 0.6 s on 12 megapixels gives 600 / 12 = 50.
            cpu += seconds * 1000 / (pixels / 1e6);
            psnr += Psnr(picture, decoded);
            ssim += Ssim(picture, decoded);
        }
        // An unweighted mean, so a small picture weighs as much as a large one. The argument check
        // guarantees at least one picture, so n is never 0.
        const double n = static_cast<double>(pictures.size());
        std::printf("%-18s %8.3f %10.0f %8.2f %8.4f\n", setting.label, bits / n, cpu / n, psnr / n, ssim / n);
        // Flushing after each row shows progress during long runs, even when the output is piped.
        std::fflush(stdout);
    }
    return 0;
}
