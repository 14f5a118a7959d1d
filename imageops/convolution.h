#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// A 3 × 3 kernel. values[r][c]: r is the row offset + 1 (top row first), c the column offset
// + 1 (left first). The weighted sum is divided by divisor; 0 counts as 1.
struct TConvKernel {
    std::array<std::array<std::int32_t, 3>, 3> values{};
    std::int32_t divisor = 0;
    friend bool operator==(const TConvKernel&, const TConvKernel&) = default;
};

struct TPresetKernel {
    std::string_view name;
    TConvKernel kernel;
};

// The preset kernel list; ApplyFilterPreset(i) applies entry i.
inline constexpr std::array<TPresetKernel, 9> kPresetKernels{{
    {"None", {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0}},
    {"Blur", {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9}},
    {"Edges", {{{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}}, 1}},
    {"Emboss", {{{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}}, 1}},
    {"High Pass 1", {{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}}, 1}},
    {"High Pass 2", {{{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}}, 1}},
    {"High Pass 3", {{{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}}, 1}},
    {"Low Pass 1", {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 10}},
    {"Low Pass 2", {{{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, 16}},
}};

inline constexpr FormatSet kApplyFilterFormats{TPixelFormat::pf24RGB};
// Each channel becomes ClampByte(abs(weighted sum) div divisor), truncating; neighbours
// outside the image repeat the edge row or column. The absolute value shows negative
// responses (the dark side of an edge) as bright; a negative divisor therefore gives black.
void ApplyFilter(TImageBuffer& image, const TConvKernel& kernel, const ProgressFn& progress = {});

inline constexpr FormatSet kApplyFilterPresetFormats = kApplyFilterFormats;
// ApplyFilter with kPresetKernels[index]; an index outside the list does nothing.
void ApplyFilterPreset(TImageBuffer& image, int index, const ProgressFn& progress = {});

}  // namespace imageops
