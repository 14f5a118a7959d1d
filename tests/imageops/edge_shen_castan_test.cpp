/*
 * Checks EdgeDetectShenCastan against a literal step-by-step reference, and also checks properties
 * that hold without it. Those are a bilevel result of the same size with alpha kept, a white first
 * column and last row, black pixels along a square's outline, and a long edge chain that a
 * recursive trace would follow one call deep per pixel. The reference wraps the image into a float
 * grid with a 27-pixel border and smooths it with a two-pass ISEF filter. It then marks zero
 * crossings of the sign image of smoothed minus original, scores them with a windowed gradient,
 * sets thresholds from a histogram and traces chains recursively.
 */
#include "imageops/edge_shen_castan.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// The detector written out step by step on plain 2-D arrays, with the recursive edge marking.
// Only for small images (the recursion) and windows up to 51.
class ReferenceShenCastan {
public:
    // smooth is the ISEF factor b and window is the side of the square the gradient averages over.
    // A thin above 0 keeps only every thin-th cell along a traced chain, and hysteresis halves the
    // low threshold.
    ReferenceShenCastan(double ratio, double smooth, int window, int thin, bool hysteresis)
        : m_ratio(ratio), m_b(static_cast<float>(smooth)), m_window(window), m_thin(thin), m_hysteresis(hysteresis) {}

    TImageBuffer Run(const TImageBuffer& image) {
        const int w = image.Width(), h = image.Height();
        // Each side is padded by M + 2 = 27, so a 13 × 11 image gives nr = 65 rows and nc = 67
        // columns.
        nr = h + 2 * (M + 2);
        nc = w + 2 * (M + 2);
        Grid x(nr, std::vector<float>(nc));
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j) {
                // The padding wraps around: grid row i reads image row (i - 27) mod h, and the
                // double modulo keeps the result non-negative. On a 1 × 1 image every grid cell
                // holds the one pixel.
                const int r = ((i - (M + 2)) % h + h) % h, c = ((j - (M + 2)) % w + w) % w;
                const TRGB p = image.RgbLine(r)[c];
                // Luminance is divided as an integer before the float conversion, so fractions are
                // dropped: (21 × 10 + 71 × 20 + 8 × 30) / 100 = 1870 / 100 = 18.
                x[i][j] = static_cast<float>((21 * p.r + 71 * p.g + 8 * p.b) / 100);
            }
        Grid s = x;
        // Columns are smoothed first and rows second, each in full.
        for (int j = 0; j < nc; ++j) {
            std::vector<float> column(nr);
            for (int i = 0; i < nr; ++i) column[i] = s[i][j];
            column = Isef(column);
            for (int i = 0; i < nr; ++i) s[i][j] = column[i];
        }
        for (int i = 0; i < nr; ++i) s[i] = Isef(s[i]);

        std::vector<std::vector<int>> bli(nr, std::vector<int>(nc, 0));
        // Only cells at least M from every edge are scored. The outer M rows and columns stay 0
        // and are only read, as neighbours and window cells.
        for (int i = M; i <= nr - M - 1; ++i)
            for (int j = M; j <= nc - M - 1; ++j) bli[i][j] = s[i][j] - x[i][j] > 0 ? 1 : 0;

        g.assign(nr, std::vector<float>(nc, 0));
        for (int i = M; i <= nr - M - 1; ++i)
            for (int j = M; j <= nc - M - 1; ++j) {
                if (bli[i][j] != 1) continue;
                bool candidate;
                // A crossing is a 1 cell with a 0 neighbour, checked below, right, above and left
                // in that order. Only the first zero neighbour found decides, and the smoothed
                // slope across it must point the matching way.
                if (bli[i + 1][j] == 0)
                    candidate = s[i + 1][j] - s[i - 1][j] > 0;
                else if (bli[i][j + 1] == 0)
                    candidate = s[i][j + 1] - s[i][j - 1] > 0;
                else if (bli[i - 1][j] == 0)
                    candidate = s[i + 1][j] - s[i - 1][j] < 0;
                else if (bli[i][j - 1] == 0)
                    candidate = s[i][j + 1] - s[i][j - 1] < 0;
                else
                    candidate = false;
                if (!candidate) continue;
                float on = 0, off = 0;
                int numOn = 0, numOff = 0;
                // With window 51 the half-width is 25, exactly M, so the window reads stay inside
                // the grid for every scored cell.
                const int half = m_window / 2;
                for (int a = -half; a <= half; ++a)
                    for (int b = -half; b <= half; ++b) {
                        if (bli[i + a][j + b]) {
                            on += s[i + a][j + b];
                            ++numOn;
                        } else {
                            off += s[i + a][j + b];
                            ++numOff;
                        }
                    }
                // A zero sum counts as an average of 0, which also covers an empty side and avoids
                // dividing by a zero count.
                const float avgOff = off != 0 ? off / static_cast<float>(numOff) : 0;
                const float avgOn = on != 0 ? on / static_cast<float>(numOn) : 0;
                g[i][j] = avgOff - avgOn;
            }

        // Row and column 20 lie in the unscored border, where g is 0, so mn and mx start at 0 and
        // the range always includes zero.
        float mn = std::fabs(g[20][20]), mx = mn;
        for (int i = M; i <= nr - M - 1; ++i)
            for (int j = M; j <= nc - M - 1; ++j) {
                mn = std::min(mn, g[i][j]);
                mx = std::max(mx, g[i][j]);
            }
        // Adding 1 keeps every bin below 256. With mn = -10 and mx = 53 the scale is 4, and the
        // top value lands in bin 252.
        const double scale = 256.0 / (static_cast<double>(mx) - mn + 1);
        std::array<long long, 256> hist{};
        for (int i = M; i <= nr - M - 1; ++i)
            for (int j = M; j <= nc - M - 1; ++j) ++hist[static_cast<int>((static_cast<double>(g[i][j]) - mn) * scale)];
        // limit is taken from the whole padded grid, but the histogram counts only the (h + 4) ×
        // (w + 4) scored cells. When limit exceeds that count, the walk passes bin 0 and k ends at
        // -1, which puts m_high below mn so that every nonzero gradient starts a trace.
        const long long limit = static_cast<long long>(nr * m_ratio * nc);
        int k = 255;
        long long count = hist[255];
        while (count < limit) {
            --k;
            if (k < 0) break;
            count += hist[k];
        }
        // This turns k back from a bin index into a gradient value by undoing the scale and the
        // offset.
        m_high = k / scale + mn;
        m_low = m_hysteresis ? m_high / 2 : m_high;

        edges.assign(nr, std::vector<int>(nc, 0));
        for (int i = M; i <= nr - M - 1; ++i)
            for (int j = M; j <= nc - M - 1; ++j)
                if (g[i][j] > m_high) Mark(i, j, 0);
        // A 255 marks a cell visited below the low threshold or thinned out. It counts as visited
        // during tracing and is cleared only afterwards, so it never turns black.
        for (auto& row : edges)
            for (int& e : row)
                if (e == 255) e = 0;

        TImageBuffer out(w, h, TPixelFormat::pf1g);
        for (int y = 0; y < h; ++y)
            for (int xx = 0; xx < w; ++xx) {
                // Grid cell (y + 27, x + 27) is image pixel (x, y). Column 0 and the last row are
                // always left white.
                const bool black = xx >= 1 && y <= h - 2 && edges[y + 27][xx + 27] == 1;
                // A set bit is white, and bits run most significant first.
                if (!black) out.ScanLine(y)[xx / 8] |= static_cast<std::uint8_t>(0x80 >> (xx % 8));
            }
        return out;
    }

private:
    using Grid = std::vector<std::vector<float>>;
    static constexpr int M = 25;

    std::vector<float> Isef(const std::vector<float>& in) const {
        // b1 = (1 - b) / (1 + b) and b2 = b × b1; for b = 0.9, b1 ≈ 0.0526 and b2 ≈ 0.0474.
        const float b1 = (1.0f - m_b) / (1.0f + m_b), b2 = m_b * b1;
        const int n = static_cast<int>(in.size());
        std::vector<float> a(n), b(n), y(n);
        a[0] = b1 * in[0];
        // a is the causal pass from left to right and b the anticausal pass from right to left.
        // Output i adds a[i] to b[i + 1], so the sample at i is counted once, and the last output
        // takes a alone.
        for (int i = 1; i < n; ++i) a[i] = b1 * in[i] + m_b * a[i - 1];
        b[n - 1] = b2 * in[n - 1];
        for (int i = n - 2; i >= 0; --i) b[i] = b2 * in[i] + m_b * b[i + 1];
        y[n - 1] = a[n - 1];
        for (int i = 0; i < n - 1; ++i) y[i] = a[i] + b[i + 1];
        return y;
    }

    bool Mark(int i, int j, int level) {
        // The trace stops outside the grid, at visited cells, and at zero gradient, which covers
        // the whole unscored border.
        if (i < 0 || i >= nr || j < 0 || j >= nc || edges[i][j] != 0 || g[i][j] == 0) return false;
        // A cell at or below the low threshold still joins the chain, marked 255, so a trace can
        // pass through a weak stretch without keeping it.
        edges[i][j] = g[i][j] > m_low ? 1 : 255;
        const int next[8][2] = {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        bool found = false;
        // Neighbours are tried in a fixed order and the trace follows only the first one that
        // accepts. Each call therefore extends one chain instead of flooding all eight directions.
        for (const auto& d : next)
            if (Mark(i + d[0], j + d[1], level + 1)) {
                found = true;
                break;
            }
        // In thinning, a cell that is not the start and has a successor stays black only when its
        // depth is a multiple of thin. With thin 2, depths 2, 4 and 6 stay while 1, 3 and 5 are
        // cleared. The last cell of a chain has no successor and is never thinned.
        if (found && level > 0 && m_thin > 0 && level % m_thin != 0) edges[i][j] = 255;
        return true;
    }

    double m_ratio;
    float m_b;
    int m_window, m_thin;
    bool m_hysteresis;
    double m_high = 0, m_low = 0;
    int nr = 0, nc = 0;
    Grid g;
    std::vector<std::vector<int>> edges;
};

// Bits run most significant first, and 1 means white.
bool White(const TImageBuffer& image, int x, int y) { return (image.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// A bright square on a dark ground with a little noise.
TImageBuffer Square(int size) {
    // The noise keeps its low three bits (0 to 7) per channel, added to a base of 200 inside the
    // middle half and 40 outside.
    TImageBuffer image = Noise(size, size, 9);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            TRGB& p = image.RgbLine(y)[x];
            const bool inside = x >= size / 4 && x < 3 * size / 4 && y >= size / 4 && y < 3 * size / 4;
            const std::uint8_t base = inside ? 200 : 40;
            p = {static_cast<std::uint8_t>(base + p.b % 8), static_cast<std::uint8_t>(base + p.g % 8),
                 static_cast<std::uint8_t>(base + p.r % 8)};
        }
    return image;
}

}  // namespace

TEST(EdgeDetectShenCastan, MatchesReferenceOnRandomImages) {
    struct Case {
        int w, h;
        double ratio, smooth;
        int window, thin;
        bool hysteresis, square;
    };
    unsigned seed = 1;
    for (const Case& c : {Case{1, 1, 0.99, 0.9, 7, 0, true, false}, Case{1, 9, 0.99, 0.9, 7, 0, true, false},
                          Case{9, 1, 0.99, 0.9, 7, 0, true, false}, Case{13, 11, 0.99, 0.9, 7, 0, true, false},
                          Case{24, 24, 0.99, 0.9, 7, 0, true, true}, Case{29, 17, 0.99, 0.9, 7, 0, false, false},
                          Case{31, 23, 0.99, 0.5, 3, 2, true, false}, Case{30, 30, 0.99, 0.8, 5, 2, true, true},
                          Case{17, 30, 0.3, 0.9, 9, 3, true, false},  // the histogram walk stops inside
                          Case{20, 20, 0.5, 0.7, 51, 1, false, true}}) {
        // Each noise case gets a new image from an increasing seed, and square cases get the
        // square pattern.
        const TImageBuffer source = c.square ? Square(c.w) : Noise(c.w, c.h, seed++);
        TImageBuffer image = source;
        EdgeDetectShenCastan(image, c.ratio, c.smooth, c.window, c.thin, c.hysteresis);
        const TImageBuffer want = ReferenceShenCastan(c.ratio, c.smooth, c.window, c.thin, c.hysteresis).Run(source);
        ASSERT_TRUE(SameImage(image, want)) << c.w << 'x' << c.h << " window " << c.window;
    }
}

TEST(EdgeDetectShenCastan, LeavesBilevelWithWhiteFirstColumnAndLastRow) {
    for (const TImageBuffer& source : {Noise(37, 21, 4), Square(40), Noise(1, 1, 5), Noise(3, 1, 6)}) {
        TImageBuffer image = source;
        // An alpha byte is planted to check that the alpha plane survives the switch to 1-bit.
        image.GetAlphaChannel().ScanLine(0)[0] = 9;
        EdgeDetectShenCastan(image, 0.99, 0.9, 7, 0, true);
        ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf1g);
        ASSERT_EQ(image.Width(), source.Width());
        ASSERT_EQ(image.Height(), source.Height());
        ASSERT_TRUE(image.HasAlphaChannel());
        EXPECT_EQ(image.AlphaChannel()->ScanLine(0)[0], 9);
        for (int y = 0; y < image.Height(); ++y) EXPECT_TRUE(White(image, 0, y)) << y;
        for (int x = 0; x < image.Width(); ++x) EXPECT_TRUE(White(image, x, image.Height() - 1)) << x;
    }
}

TEST(EdgeDetectShenCastan, FindsTheOutlineOfASquare) {
    TImageBuffer image = Square(48);
    EdgeDetectShenCastan(image, 0.99, 0.9, 7, 0, true);
    int nearOutline = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // For size 48 the square spans 12 to 35, so its outline lies on rows and columns 12
            // and 35. The test counts black pixels within one pixel of those lines.
            const int dx = std::min(std::abs(x - 12), std::abs(x - 35));
            const int dy = std::min(std::abs(y - 12), std::abs(y - 35));
            const bool onOutline = (dx <= 1 && y >= 11 && y <= 36) || (dy <= 1 && x >= 11 && x <= 36);
            if (!White(image, x, y) && onOutline) ++nearOutline;
        }
    // The outline has about 4 × 24 = 96 pixels, so more than 60 means most of it was found.
    EXPECT_GT(nearOutline, 60);
}

TEST(EdgeDetectShenCastan, TracesAQuarterMillionPixelEdgeWithoutRecursion) {
    // A square spiral band (4-pixel lanes, 4-pixel gaps) on 1000 × 1000: its outline is one
    // edge chain of about 250 000 pixels, which a recursive trace would follow one call deep
    // per pixel.
    constexpr int kSize = 1000, kCell = 4, kGrid = kSize / kCell;
    std::vector<std::vector<bool>> lane(kGrid, std::vector<bool>(kGrid));
    // A step is free when the next cell is inside and unused and the cell after it is not lane.
    // This keeps a one-cell gap between passes of the spiral.
    const auto free = [&](int x, int y, int dx, int dy) {
        const auto inside = [](int u, int v) { return u >= 0 && v >= 0 && u < kGrid && v < kGrid; };
        const int qx = x + dx, qy = y + dy;
        if (!inside(qx, qy) || lane[qy][qx]) return false;
        return !(inside(qx + dx, qy + dy) && lane[qy + dy][qx + dx]);
    };
    // The walk goes straight until blocked, turns clockwise once, and stops when the new direction
    // is blocked too.
    for (int x = 0, y = 0, dx = 1, dy = 0;;) {
        lane[y][x] = true;
        if (!free(x, y, dx, dy)) {
            std::swap(dx, dy);
            dx = -dx;  // turn clockwise
            if (!free(x, y, dx, dy)) break;
        }
        x += dx;
        y += dy;
    }
    TImageBuffer image(kSize, kSize, TPixelFormat::pf24RGB);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            image.RgbLine(y)[x] = lane[y / kCell][x / kCell] ? TRGB{220, 220, 220} : TRGB{30, 30, 30};

    EdgeDetectShenCastan(image, 0.99, 0.9, 7, 0, true);
    int black = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) black += !White(image, x, y);
    // The threshold needs most of the spiral's outline to be black, so a trace cut short partway
    // along the chain fails.
    EXPECT_GT(black, 200000);
}
