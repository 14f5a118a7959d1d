#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// The image data of a PNG file: rows filtered as the file stores them, then compressed into
// one zlib stream for the IDAT chunks.
class PngImageData {
public:
    // bytesPerPixel: the filters' pixel distance (1 for depths below 8 bits). Adaptive picks
    // the filter of each row by the least sum of absolute differences, except for palette
    // images and depths below 8 bits, where None is better and is used throughout.
    PngImageData(TPngFilter filter, int bytesPerPixel, bool paletteOrPacked, std::size_t reserveBytes);

    // Starts a new row sequence (the image, or one pass of an interlaced image): the row
    // before the first is all zeros.
    void BeginPass(std::size_t rowBytes);
    // Appends one row in the file's sample layout, rowBytes long.
    void AddRow(const std::uint8_t* row);

    // The zlib stream of everything added, at a deflate level 0..9 (0 stores), never larger
    // than zlib's own stream at that level where that would be close (for large data, as far
    // as samples of it tell); frees the filtered rows. Throws DecodeError when memory runs out.
    Bytes Compress(int level);

private:
    TPngFilter m_filter;
    std::size_t m_bpp;
    std::size_t m_rowBytes = 0;
    std::vector<std::uint8_t> m_filtered;  // filter byte and filtered row, row after row
    std::vector<std::uint8_t> m_previous;  // the previous raw row of the pass
    std::vector<std::uint8_t> m_trial;     // Adaptive: the filters tried on a row
};

}  // namespace output::codecs
