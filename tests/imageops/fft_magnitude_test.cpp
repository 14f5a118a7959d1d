#include "imageops/fft_magnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// The magnitudes straight from the definition: nearest-pixel sampling, the plain n² × n² sum of
// the discrete Fourier transform, log(1 + |F|) over the largest, times 255 truncated, and the
// zero frequency moved to the centre.
TImageBuffer ReferenceMagnitudes(const TImageBuffer& image, bool grey, int n) {
    const double pi = std::acos(-1.0);
    TImageBuffer out(n, n, TPixelFormat::pf24RGB);
    for (int channel = 0; channel < 3; ++channel) {
        const auto sample = [&](int x, int y) -> int {
            const TRGB p = image.RgbLine(y * image.Height() / n)[x * image.Width() / n];
            if (grey) return (p.r * 21 + p.g * 71 + p.b * 8) / 100;
            return channel == 0 ? p.r : channel == 1 ? p.g : p.b;
        };
        std::vector<double> logs(static_cast<std::size_t>(n * n));
        double largest = 0;
        for (int v = 0; v < n; ++v)
            for (int u = 0; u < n; ++u) {
                std::complex<double> sum = 0;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        sum += static_cast<double>(sample(x, y)) *
                               std::polar(1.0, -2 * pi * (static_cast<double>(u * x + v * y) / n));
                const double value = std::log1p(std::abs(sum));
                logs[static_cast<std::size_t>(v * n + u)] = value;
                largest = std::max(largest, value);
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double value = logs[static_cast<std::size_t>((y + n / 2) % n * n + (x + n / 2) % n)];
                const auto level = static_cast<std::uint8_t>(largest > 0 ? value / largest * 255 : 0);
                TRGB& p = out.RgbLine(y)[x];
                (channel == 0 ? p.r : channel == 1 ? p.g : p.b) = level;
            }
    }
    return out;
}

TEST(FftMagnitudes, MatchesThePlainTransform) {
    struct Case {
        int width, height, side;
        bool grey;
    };
    for (const Case& c : {Case{16, 16, 16, false}, Case{13, 7, 8, false}, Case{40, 25, 16, true}, Case{1, 1, 4, true},
                          Case{5, 9, 2, false}}) {
        const TImageBuffer image = Noise(c.width, c.height, static_cast<unsigned>(c.width * 31 + c.side));
        // The transform and the plain sum round differently; a level may truncate one lower.
        EXPECT_TRUE(SameImage(FftMagnitudes(image, c.grey, c.side), ReferenceMagnitudes(image, c.grey, c.side), 1))
            << c.width << 'x' << c.height << " on " << c.side << (c.grey ? " grey" : " colour");
    }
}

// A flat picture has only the zero frequency: one white dot in the centre.
TEST(FftMagnitudes, FlatPictureIsACentredDot) {
    const TImageBuffer magnitudes = FftMagnitudes(Solid(10, 6, {40, 80, 120}), false, 8);
    TImageBuffer want = Solid(8, 8, {0, 0, 0});
    want.RgbLine(4)[4] = {255, 255, 255};
    EXPECT_TRUE(SameImage(magnitudes, want));
}

TEST(FftMagnitudes, BlackWithoutAColourPicture) {
    const TImageBuffer black = Solid(8, 8, {0, 0, 0});
    EXPECT_TRUE(SameImage(FftMagnitudes(TImageBuffer(), true, 8), black));
    EXPECT_TRUE(SameImage(FftMagnitudes(TImageBuffer(5, 5, TPixelFormat::pf8g), false, 8), black));
}

}  // namespace
