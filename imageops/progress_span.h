#pragma once

#include "imageops/row_bands.h"

namespace imageops {

// The progress of one step of a longer operation, mapped onto [from, to] of the whole.
inline ProgressFn ProgressSpan(const ProgressFn& whole, int from, int to) {
    if (!whole) return {};
    return [whole, from, to](int percent) { whole(from + (to - from) * percent / 100); };
}

}  // namespace imageops
