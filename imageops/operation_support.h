#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "imageops/image_buffer.h"

namespace imageops {

// Free operations refuse a format outside their set (TImageProc converts before calling).
inline void RequireFormat(const TImageBuffer& image, FormatSet accepted, const char* operation) {
    if (!accepted.Contains(image.PixelFormat()))
        throw ImageError(std::string(operation) + " cannot work on pixel format " +
                         PixelFormatName(image.PixelFormat()));
}

// A copy of the pixel rows alone (no alpha plane), for operations that must read the
// unchanged image while they write the result into it.
inline TImageBuffer CopyPixels(const TImageBuffer& image) {
    TImageBuffer copy(image.Width(), image.Height(), image.PixelFormat());
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(copy.ScanLine(y), image.ScanLine(y), static_cast<std::size_t>(image.RowLength()));
    return copy;
}

// ClampByte(Round(v)) for any finite or infinite v, without converting an out-of-range
// double to int.
inline std::uint8_t ClampRoundByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(std::nearbyint(v));
}

// ClampByte(Trunc(v)) for any v.
inline std::uint8_t ClampTruncByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

// Trunc(v) clamped to low..high (low <= high), for any v; NaN gives low.
inline int ClampTrunc(double v, int low, int high) {
    if (!(v > low)) return low;
    if (v >= high) return high;
    return static_cast<int>(v);
}

}  // namespace imageops
