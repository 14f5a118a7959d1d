#pragma once

#include "imageops/colour_math.h"

namespace imageops {

// Composites colour s with opacity as (0..1) over d with opacity ad (0..1), in place on d;
// returns the resulting opacity. Both fully transparent: d takes s unchanged.
inline double CompositeOver(TRGB& d, TRGB s, double as, double ad) {
    const double e = (1.0 - as) * ad;
    const double a = as + e;
    if (a != 0.0) {
        d.r = static_cast<std::uint8_t>(ClampByte(Round((s.r * as + d.r * e) / a)));
        d.g = static_cast<std::uint8_t>(ClampByte(Round((s.g * as + d.g * e) / a)));
        d.b = static_cast<std::uint8_t>(ClampByte(Round((s.b * as + d.b * e) / a)));
    } else {
        d = s;
    }
    return a;
}

}  // namespace imageops
