// Writing WebP, AVIF, HEIC and JPEG XL: round trips of awkward sizes, alpha and grey, lossless
// exact and lossy above a stated PSNR; the formats' own decoders read what we write as we do;
// the settings change the file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imageops/pixel_convert.h"
#include "io_test_helpers.h"
#include "output/codecs/avif.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/heif.h"
#include "output/codecs/jpeg_xl.h"
#include "output/codecs/png.h"
#include "output/codecs/webp.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using output::TIOParams;
using testing_support::SameImage;

struct Format {
    const char* extension;
    WriterFn write;
    ReaderFn read;
    const char* decoder;  // the format's own decoder: {in} to {out}, a PNG file
    void (*lossless)(TIOParams&);
    void (*quality)(TIOParams&, int);
};

const Format kFormats[] = {
    {"webp", WriteWebp, ReadWebp, "dwebp -quiet {in} -o {out}", [](TIOParams& p) { p.WEBP_LOSSLESS = true; },
     [](TIOParams& p, int q) { p.WEBP_QUALITY = q; }},
    {"avif", WriteAvif, ReadAvif, "avifdec -d 8 {in} {out}", [](TIOParams& p) { p.AVIF_LOSSLESS = true; },
     [](TIOParams& p, int q) { p.AVIF_QUALITY = q; }},
    {"heic", WriteHeic, ReadHeif, "heif-convert {in} {out}", [](TIOParams& p) { p.HEIC_LOSSLESS = true; },
     [](TIOParams& p, int q) { p.HEIC_QUALITY = q; }},
    {"jxl", WriteJpegXl, ReadJpegXl, "djxl {in} {out}", [](TIOParams& p) { p.JXL_LOSSLESS = true; },
     [](TIOParams& p, int q) { p.JXL_QUALITY = q; }},
};

struct Picture {
    const char* name;
    TImageBuffer image;
};

std::vector<Picture> Pictures() {
    TImageBuffer alpha = io_test::Gradient(45, 38);
    io_test::AddAlphaRamp(alpha);
    return {{"1x1", io_test::Gradient(1, 1)},
            {"odd 37x19", io_test::Gradient(37, 19)},
            {"wide 7000x10", io_test::Gradient(7000, 10)},
            {"alpha", alpha},
            {"grey", io_test::FewColours(33, 21, 12, true)},
            {"bilevel", io_test::Bilevel(9, 70)}};
}

// Peak signal-to-noise ratio in dB of the colour (or the alpha) of two pictures of one size;
// 99 when they are equal.
double Psnr(const TImageBuffer& a, const TImageBuffer& b, bool alpha) {
    double sum = 0;
    std::size_t count = 0;
    const TImageBuffer ra = imageops::ToRgb24(a), rb = imageops::ToRgb24(b);
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int c = 0; c < (alpha ? 1 : 3); ++c) {
                const auto value = [&](const TImageBuffer& image, const TImageBuffer& rgb) -> int {
                    if (!alpha) return rgb.ScanLine(y)[x * 3 + c];
                    return image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y)[x] : 255;
                };
                const double d = value(a, ra) - value(b, rb);
                sum += d * d;
                ++count;
            }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

TEST(ModernFormatsWriting, LosslessRoundTripsAreExact) {
    for (const Format& f : kFormats)
        for (const Picture& p : Pictures()) {
            SCOPED_TRACE(std::string(f.extension) + ", " + p.name);
            TIOParams params;
            f.lossless(params);
            const DecodedImage back = f.read(f.write(p.image, params, {}), {});
            EXPECT_TRUE(SameImage(back.image, imageops::ToRgb24(p.image)));
        }
}

// The defaults are lossy. Their floor on these pictures: 28 dB for the colour (the lowest seen
// are 29.4, JPEG XL on the grey pattern of hard edges, and 29.6, HEVC on the 7000 x 10 strip),
// 30 dB for alpha (WebP keeps alpha exact; AV1 and HEVC code it as another picture).
TEST(ModernFormatsWriting, LossyRoundTripsStayAboveAFloor) {
    for (const Format& f : kFormats)
        for (const Picture& p : Pictures()) {
            SCOPED_TRACE(std::string(f.extension) + ", " + p.name);
            if (std::string(p.name) == "bilevel") continue;  // hard edges: the lossless case covers it
            const DecodedImage back = f.read(f.write(p.image, TIOParams{}, {}), {});
            ASSERT_EQ(back.image.Width(), p.image.Width());
            ASSERT_EQ(back.image.Height(), p.image.Height());
            EXPECT_GE(Psnr(back.image, p.image, false), 28.0);
            EXPECT_EQ(back.image.HasAlphaChannel(), p.image.HasAlphaChannel());
            EXPECT_GE(Psnr(back.image, p.image, true), 30.0);
        }
}

// What we write, the formats' own decoders read as our readers do.
TEST(ModernFormatsWriting, TheFormatsOwnDecodersReadOurFiles) {
    testing_support::TempDir dir;
    int checked = 0;
    for (const Format& f : kFormats) {
        const std::string decoder = f.decoder;
        if (!io_test::HaveTool(decoder.substr(0, decoder.find(' ')))) continue;
        for (const bool lossless : {false, true})
            for (const Picture& p : Pictures()) {
                SCOPED_TRACE(std::string(f.extension) + ", " + p.name + (lossless ? ", lossless" : ""));
                TIOParams params;
                if (lossless) f.lossless(params);
                const Bytes file = f.write(p.image, params, {});
                const auto in = dir / (std::string("x.") + f.extension);
                io_test::Save(in, file);
                std::string command = decoder;
                command.replace(command.find("{in}"), 4, in.string());
                command.replace(command.find("{out}"), 5, (dir / "ref.png").string());
                ASSERT_TRUE(io_test::Run(command)) << command;
                EXPECT_TRUE(SameImage(f.read(file, {}).image, ReadPng(io_test::Load(dir / "ref.png")).image));
                ++checked;
            }
    }
    if (checked == 0) GTEST_SKIP() << "none of dwebp, avifdec, heif-convert and djxl is installed";
}

// Quality trades size for likeness; lossless costs more than the default quality.
TEST(ModernFormatsWriting, QualityChangesTheSize) {
    const TImageBuffer picture = testing_support::Noise(64, 48, 9);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        std::vector<std::size_t> sizes;
        for (const int quality : {20, 60, 95}) {
            TIOParams params;
            f.quality(params, quality);
            sizes.push_back(f.write(picture, params, {}).size());
        }
        EXPECT_LT(sizes[0], sizes[1]);
        EXPECT_LT(sizes[1], sizes[2]);
        TIOParams lossless;
        f.lossless(lossless);
        EXPECT_GT(f.write(picture, lossless, {}).size(), f.write(picture, TIOParams{}, {}).size());
    }
}

// The effort settings and AVIF's chroma reach the encoders: each gives another file that reads
// back as well.
TEST(ModernFormatsWriting, EffortAndChromaSettingsReachTheEncoders) {
    struct Case {
        const char* name;
        WriterFn write;
        ReaderFn read;
        void (*set)(TIOParams&);
    };
    const TImageBuffer picture = io_test::Gradient(80, 60);
    for (const Case& c :
         {Case{"WebP method 0", WriteWebp, ReadWebp, [](TIOParams& p) { p.WEBP_METHOD = 0; }},
          Case{"AVIF speed 10", WriteAvif, ReadAvif, [](TIOParams& p) { p.AVIF_SPEED = 10; }},
          Case{"AVIF 4:4:4", WriteAvif, ReadAvif, [](TIOParams& p) { p.AVIF_CHROMA = output::TAvifChroma::Yuv444; }},
          Case{"JPEG XL effort 1", WriteJpegXl, ReadJpegXl, [](TIOParams& p) { p.JXL_EFFORT = 1; }}}) {
        SCOPED_TRACE(c.name);
        TIOParams params;
        c.set(params);
        const Bytes changed = c.write(picture, params, {});
        EXPECT_NE(changed, c.write(picture, TIOParams{}, {}));
        EXPECT_GE(Psnr(c.read(changed, {}).image, picture, false), 34.0);
    }
    // Wider than WebP allows is refused in words.
    EXPECT_THROW(WriteWebp(io_test::Gradient(16384, 1), TIOParams{}, {}), DecodeError);
}

}  // namespace
