/*
 * Turns a picture into a centred spectrum image. FftMagnitudes samples the picture by nearest
 * pixel onto an n × n grid for each channel. ChannelMagnitudes runs Fft over every row and then
 * every column, takes log(1 + |F|), scales by the largest value and swaps quadrants so the zero
 * frequency sits in the middle. In grey mode a single transform fills all three output channels.
 */
#include "imageops/fft_magnitude.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "imageops/colour_math.h"

namespace imageops {
namespace {

using Complex = std::complex<double>;

// In-place radix-2 transform of n values spaced `stride` apart.
void Fft(Complex* data, int n, int stride) {
    // Bit-reversal permutation: j holds the bit-reversed index of i, advanced by adding one at the
    // top bit and carrying downward. Swapping only when i < j exchanges each pair once; for n = 8,
    // i = 1 pairs with 4 and i = 3 with 6.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i * stride], data[j * stride]);
    }
    // Butterflies at lengths 2, 4, …, n turn a, b into a + w·b and a − w·b, with w stepping
    // through the roots e^(−2πik/length); the negative angle gives the forward, unscaled
    // transform.
    for (int length = 2; length <= n; length <<= 1) {
        const double angle = -2 * M_PI / length;
        const Complex step(std::cos(angle), std::sin(angle));
        for (int start = 0; start < n; start += length) {
            Complex w(1);
            for (int k = 0; k < length / 2; ++k) {
                Complex& a = data[(start + k) * stride];
                Complex& b = data[(start + k + length / 2) * stride];
                const Complex t = w * b;
                b = a - t;
                a += t;
                w *= step;
            }
        }
    }
}

// Log magnitudes of one channel's n × n transform, centred and scaled to 0..255.
std::vector<std::uint8_t> ChannelMagnitudes(std::vector<Complex> grid, int n) {
    // Rows first, then columns with stride n, gives the two-dimensional transform. The grid is
    // taken by value, so the caller moves its vector in.
    for (int y = 0; y < n; ++y) Fft(&grid[static_cast<std::size_t>(y) * n], n, 1);
    for (int x = 0; x < n; ++x) Fft(&grid[static_cast<std::size_t>(x)], n, n);
    std::vector<double> logs(grid.size());
    double largest = 0;
    // log1p keeps the huge zero-frequency term from flattening everything else to black.
    for (std::size_t i = 0; i < grid.size(); ++i) largest = std::max(largest, logs[i] = std::log1p(std::abs(grid[i])));
    std::vector<std::uint8_t> out(grid.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Adding n/2 modulo n swaps quadrants: for n = 8, output (4, 4) reads the zero
            // frequency at (0, 0).
            const std::size_t from =
                static_cast<std::size_t>((y + n / 2) % n) * n + static_cast<std::size_t>((x + n / 2) % n);
            // Only an all-zero grid has largest 0; it gives black instead of a division by zero.
            out[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)] =
                largest > 0 ? static_cast<std::uint8_t>(logs[from] / largest * 255) : 0;
        }
    return out;
}

}  // namespace

TImageBuffer FftMagnitudes(const TImageBuffer& image, bool grayScale, int side) {
    const int n = side;
    TImageBuffer out(n, n, TPixelFormat::pf24RGB);
    // The early return leaves the freshly built n × n result as it was made.
    if (image.Empty() || image.PixelFormat() != TPixelFormat::pf24RGB) return out;
    std::vector<Complex> grids[3];
    for (auto& grid : grids) grid.resize(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        // Row y reads source row y × Height / n in 64 bits; for a height of 300 and n = 256, y =
        // 255 reads row 298.
        const TRGB* row = image.RgbLine(static_cast<int>(static_cast<long long>(y) * image.Height() / n));
        for (int x = 0; x < n; ++x) {
            const TRGB p = row[static_cast<long long>(x) * image.Width() / n];
            const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
            if (grayScale) {
                grids[0][i] = RGBToGray(p);
            } else {
                grids[0][i] = p.r;
                grids[1][i] = p.g;
                grids[2][i] = p.b;
            }
        }
    }
    const std::vector<std::uint8_t> red = ChannelMagnitudes(std::move(grids[0]), n);
    // In grey mode only grids[0] was filled, so its magnitudes are reused for green and blue.
    const std::vector<std::uint8_t> green = grayScale ? red : ChannelMagnitudes(std::move(grids[1]), n);
    const std::vector<std::uint8_t> blue = grayScale ? red : ChannelMagnitudes(std::move(grids[2]), n);
    for (int y = 0; y < n; ++y) {
        TRGB* line = out.RgbLine(y);
        for (int x = 0; x < n; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
            line[x] = TRGB{blue[i], green[i], red[i]};
        }
    }
    return out;
}

}  // namespace imageops
