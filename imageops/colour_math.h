#pragma once

#include <cmath>
#include <cstdint>

#include "imageops/pixel_types.h"

namespace imageops {

inline constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// low wins when v <= low, even if low > high.
inline constexpr int ClampInt(int v, int low, int high) { return v <= low ? low : (v > high ? high : v); }

inline constexpr int IntMin(int a, int b) { return a < b ? a : b; }
inline constexpr int IntMax(int a, int b) { return a > b ? a : b; }

// Nearest integer, ties to the even neighbour (the FPU's default mode), never truncation.
inline int Round(double x) { return static_cast<int>(std::nearbyint(x)); }
inline std::int64_t Round64(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }

// Grey weights in percent; they sum to 100.
inline constexpr int RedToGrayCoef = 21;
inline constexpr int GreenToGrayCoef = 71;
inline constexpr int BlueToGrayCoef = 8;

inline constexpr int RGBToGray(int r, int g, int b) {
    return (r * RedToGrayCoef + g * GreenToGrayCoef + b * BlueToGrayCoef) / 100;
}
inline constexpr int RGBToGray(TRGB p) { return RGBToGray(p.r, p.g, p.b); }

// System colours are negative: the high byte set, the low byte the system colour index.
inline constexpr TColor kSystemColourFlag = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBtnFace = kSystemColourFlag | 15;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// Resolves system colours through a fixed table of the classic defaults, never from the
// live desktop palette, so the window and the command line write identical files.
TColor ResolveColour(TColor colour);

inline TRGB ColorToRGB(TColor colour) {
    const auto c = static_cast<std::uint32_t>(ResolveColour(colour));
    return TRGB{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

inline constexpr TColor RGBToColor(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace imageops
