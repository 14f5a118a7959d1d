#pragma once

#include <cstdint>
#include <initializer_list>

namespace imageops {

// Numeric values are fixed: the position in this list.
enum class TPixelFormat : int {
    pfNull,
    pf1g,  // bilevel, most significant bit leftmost, 1 = white
    pf8p,  // palette index
    pf8g,  // 8-bit grey; also every alpha plane
    pf16g,
    pf24RGB,  // bytes blue, green, red
    pf32f,
    pfCMYK,
    pf48RGB,
    pfCIELab,
    pf32RGB,  // bytes blue, green, red, unused
};
inline constexpr int kPixelFormatCount = 11;

const char* PixelFormatName(TPixelFormat format);

// Numeric values are the stored resample index of presets: keep the order.
enum class TResampleFilter : int {
    rfNone,
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfNearest,
    rfLinear,
    rfFastLinear,
    rfBilinear,
    rfBicubic,
    rfProjectBW,
    rfProjectWB,
};

// Only boNormal is ever used; the type keeps the place of the other blends.
enum class TBlendOperation : int { boNormal };

// A 24-bit pixel in memory order.
struct TRGB {
    std::uint8_t b, g, r;
    friend bool operator==(const TRGB&, const TRGB&) = default;
};
static_assert(sizeof(TRGB) == 3);

// Low byte red, then green, then blue; negative values name a system colour.
using TColor = std::int32_t;

// The pixel formats an operation accepts; empty accepts any.
class FormatSet {
public:
    constexpr FormatSet() = default;
    constexpr FormatSet(std::initializer_list<TPixelFormat> formats) {
        for (TPixelFormat f : formats) m_bits |= Bit(f);
    }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr bool Contains(TPixelFormat f) const { return (m_bits & Bit(f)) != 0; }

private:
    static constexpr std::uint32_t Bit(TPixelFormat f) { return 1u << static_cast<int>(f); }
    std::uint32_t m_bits = 0;
};

}  // namespace imageops
