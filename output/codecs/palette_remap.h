#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imageops/image_buffer.h"

namespace output::codecs {

// The nearest entry of a palette to any colour (least squared RGB distance), found among a
// few candidates: the colour cube is cut into cells of 16 × 16 × 16, and each cell keeps, once a
// colour in it is first asked for, the entries that can be nearest to some colour of the cell,
// in order of their least possible distance.
class NearestColour {
public:
    // 1 to 256 entries.
    explicit NearestColour(std::span<const imageops::TRGB> palette);
    // Channels 0..255. Of entries at equal distance, any may be given.
    int Index(int red, int green, int blue);

private:
    struct Candidate {
        std::int32_t floor;  // least squared distance from the cell to the entry
        std::uint8_t index;
    };
    void FillCell(int cell);

    std::vector<imageops::TRGB> m_palette;
    std::vector<std::int32_t> m_cellStart;  // into m_candidates; -1 until first asked
    std::vector<std::uint16_t> m_cellCount;
    std::vector<Candidate> m_candidates;
    int m_last = 0;  // the previous answer: neighbouring pixels mostly share it
};

// Palette indices of a pf1g or pf24RGB image, one byte per pixel, rows top to bottom, with
// Floyd-Steinberg error diffusion on a serpentine path. strength (0..1) scales the error
// passed on: 0 maps each pixel to its nearest entry.
std::vector<std::uint8_t> RemapDithered(const imageops::TImageBuffer& image, std::span<const imageops::TRGB> palette,
                                        double strength);

}  // namespace output::codecs
