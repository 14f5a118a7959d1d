/*
 * Finds the nearest palette entry for a colour, and uses it to turn an image into palette indices
 * with Floyd-Steinberg error diffusion, rows alternating direction. NearestColour divides RGB
 * space into 4096 cells. It fills a cell's list of candidate entries the first time a colour falls
 * in that cell, keeping every list in one shared vector. Its last answer seeds the next search, so
 * neighbouring pixels of similar colour cost little. RemapDithered makes one NearestColour per
 * call.
 */
#include "output/codecs/palette_remap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "output/codecs/codec_image.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TRGB;

namespace {

constexpr int kCellBits = 4;  // cells 16 levels wide per channel
constexpr int kCellsPerAxis = 256 >> kCellBits;

int SquaredDistance(TRGB entry, int red, int green, int blue) {
    const int dr = entry.r - red, dg = entry.g - green, db = entry.b - blue;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

NearestColour::NearestColour(std::span<const TRGB> palette)
    : m_palette(palette.begin(), palette.end()),
      m_cellStart(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis, -1),
      m_cellCount(m_cellStart.size(), 0) {}

void NearestColour::FillCell(int cell) {
    // The cell's lowest red, green and blue, decoded from the index that Index builds: cell 0x1A3
    // starts at red 16, green 160, blue 48.
    const int low[3] = {(cell >> (2 * (8 - kCellBits))) << kCellBits,
                        ((cell >> (8 - kCellBits)) & (kCellsPerAxis - 1)) << kCellBits,
                        (cell & (kCellsPerAxis - 1)) << kCellBits};
    const int high = (1 << kCellBits) - 1;
    // An entry is a candidate when its least distance to the cell is within the greatest
    // distance of the best-placed entry: no other can be nearest to a colour in the cell.
    const auto start = m_candidates.size();
    int bound = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const int channel[3] = {m_palette[i].r, m_palette[i].g, m_palette[i].b};
        // least is the squared distance to the closest point of the cell, most the distance to its
        // farthest corner: for the red range 0..15 and an entry with red 40, the gap is 25 and far
        // is 40.
        int least = 0, most = 0;
        for (int k = 0; k < 3; ++k) {
            const int below = low[k] - channel[k], above = channel[k] - (low[k] + high);
            const int gap = std::max({below, above, 0});
            const int far = std::max(std::abs(channel[k] - low[k]), std::abs(channel[k] - low[k] - high));
            least += gap * gap;
            most += far * far;
        }
        // Every colour in the cell lies within bound of at least one entry.
        bound = std::min(bound, most);
        m_candidates.push_back({least, static_cast<std::uint8_t>(i)});
    }
    const auto first = m_candidates.begin() + static_cast<std::ptrdiff_t>(start);
    const auto kept =
        std::remove_if(first, m_candidates.end(), [bound](const Candidate& c) { return c.floor > bound; });
    m_candidates.erase(kept, m_candidates.end());
    // Sorted by floor so Index can stop at the first candidate whose floor reaches its best
    // distance.
    std::sort(first, m_candidates.end(), [](const Candidate& a, const Candidate& b) { return a.floor < b.floor; });
    m_cellStart[static_cast<std::size_t>(cell)] = static_cast<std::int32_t>(start);
    m_cellCount[static_cast<std::size_t>(cell)] = static_cast<std::uint16_t>(m_candidates.size() - start);
}

int NearestColour::Index(int red, int green, int blue) {
    const int cell = ((red >> kCellBits) * kCellsPerAxis + (green >> kCellBits)) * kCellsPerAxis + (blue >> kCellBits);
    // -1 marks a cell not filled yet.
    if (m_cellStart[static_cast<std::size_t>(cell)] < 0) FillCell(cell);
    const Candidate* candidate = m_candidates.data() + m_cellStart[static_cast<std::size_t>(cell)];
    const int count = m_cellCount[static_cast<std::size_t>(cell)];
    // Starting from the previous answer's distance, most candidates are passed over by their
    // floor alone.
    int best = m_last;
    // The previous answer's distance plus one is an upper bound that lets an equally near
    // candidate win. The nearest entry is always a candidate, so it is found even when the
    // previous answer is not in this cell's list.
    int bestDistance = SquaredDistance(m_palette[static_cast<std::size_t>(best)], red, green, blue) + 1;
    for (int i = 0; i < count && candidate[i].floor < bestDistance; ++i) {
        const int distance = SquaredDistance(m_palette[candidate[i].index], red, green, blue);
        if (distance < bestDistance) bestDistance = distance, best = candidate[i].index;
    }
    m_last = best;
    return best;
}

std::vector<std::uint8_t> RemapDithered(const TImageBuffer& image, std::span<const TRGB> palette, double strength) {
    const int width = image.Width();
    const int height = image.Height();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    NearestColour nearest(palette);
    // Errors in sixteenths (the diffusion weights are 7, 3, 5 and 1 sixteenths), per channel,
    // with a pixel of room at either end; this row's and the next row's.
    const int weight = static_cast<int>(std::lround(std::clamp(strength, 0.0, 1.0) * 16));
    const std::size_t span = 3 * (static_cast<std::size_t>(width) + 2);
    std::vector<int> thisRow(span, 0), nextRow(span, 0);
    std::vector<TRGB> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        RgbRow(image, y, row.data());
        std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const bool backwards = (y & 1) != 0;
        // Cleared here because, after the swap that ends each row, nextRow holds errors that have
        // already been used.
        std::fill(nextRow.begin(), nextRow.end(), 0);
        for (int k = 0; k < width; ++k) {
            const int x = backwards ? width - 1 - k : k;
            // Pixel x sits in slot x + 1, so errors pushed past either edge land in the spare
            // slots and are never read.
            const std::size_t at = 3 * static_cast<std::size_t>(x + 1);
            const TRGB pixel = row[static_cast<std::size_t>(x)];
            const int wanted[3] = {std::clamp(pixel.r + thisRow[at] * weight / 256, 0, 255),
                                   std::clamp(pixel.g + thisRow[at + 1] * weight / 256, 0, 255),
                                   std::clamp(pixel.b + thisRow[at + 2] * weight / 256, 0, 255)};
            const int index = nearest.Index(wanted[0], wanted[1], wanted[2]);
            out[x] = static_cast<std::uint8_t>(index);
            if (weight == 0) continue;
            const TRGB got = palette[static_cast<std::size_t>(index)];
            const int error[3] = {wanted[0] - got.r, wanted[1] - got.g, wanted[2] - got.b};
            // Ahead and behind swap on odd rows, so errors always go in the direction of travel.
            const std::size_t ahead = backwards ? at - 3 : at + 3, behind = backwards ? at + 3 : at - 3;
            for (int c = 0; c < 3; ++c) {
                thisRow[ahead + static_cast<std::size_t>(c)] += 7 * error[c];
                nextRow[behind + static_cast<std::size_t>(c)] += 3 * error[c];
                nextRow[at + static_cast<std::size_t>(c)] += 5 * error[c];
                nextRow[ahead + static_cast<std::size_t>(c)] += error[c];
            }
        }
        std::swap(thisRow, nextRow);
    }
    return indices;
}

}  // namespace output::codecs
