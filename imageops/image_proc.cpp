/*
 * Picks the pixel format an operation's input is converted to when the current layer's format is
 * not one the operation accepts, then converts the view's current bitmap in place. GateTarget
 * tries a per-format preference list first, then falls back to the accepted format with the
 * largest enum value. Prepare calls it only after handling the empty-picture and already-accepted
 * cases.
 */
#include "imageops/image_proc.h"

#include <array>
#include <vector>

#include "imageops/image_view.h"
#include "imageops/pixel_convert.h"

namespace imageops {
namespace {

using F = TPixelFormat;

// Ordered fallback formats for each present format. pfNull and any value outside the switch get an
// empty list, so GateTarget goes straight to its scan.
const std::vector<F>& PreferenceList(F present) {
    static const std::vector<F> k1g{F::pf8g, F::pf16g, F::pf32f, F::pf24RGB};
    static const std::vector<F> k8p{F::pf24RGB, F::pfCMYK, F::pf48RGB, F::pfCIELab};
    static const std::vector<F> k8g{F::pf16g, F::pf32f, F::pf24RGB, F::pfCMYK, F::pf48RGB};
    static const std::vector<F> k16g{F::pf32f, F::pf8g, F::pf48RGB, F::pf24RGB, F::pfCMYK};
    static const std::vector<F> k24{F::pfCMYK, F::pfCIELab, F::pf48RGB, F::pf8p, F::pf16g, F::pf8g};
    static const std::vector<F> k32f{F::pf16g, F::pf8g, F::pf24RGB, F::pf48RGB, F::pfCIELab};
    static const std::vector<F> kOthers{F::pf24RGB};
    static const std::vector<F> kNone{};
    switch (present) {
        case F::pf1g:
            return k1g;
        case F::pf8p:
            return k8p;
        case F::pf8g:
            return k8g;
        case F::pf16g:
            return k16g;
        case F::pf24RGB:
            return k24;
        case F::pf32f:
            return k32f;
        case F::pfCMYK:
        case F::pf48RGB:
        case F::pfCIELab:
        case F::pf32RGB:
            return kOthers;
        case F::pfNull:
            return kNone;
    }
    return kNone;
}

}  // namespace

TPixelFormat GateTarget(TPixelFormat present, FormatSet accepted) {
    if (accepted.Empty() || accepted.Contains(present)) return present;
    for (F f : PreferenceList(present))
        if (accepted.Contains(f)) return f;
    // The scan counts down from kPixelFormatCount - 1, so among accepted formats the one with the
    // largest enum value wins.
    for (int i = kPixelFormatCount - 1; i >= 0; --i)
        if (accepted.Contains(static_cast<F>(i))) return static_cast<F>(i);
    return F::pfNull;
}

TImageBuffer* TImageProc::Prepare(FormatSet accepted) {
    TImageBuffer& image = m_view.Bitmap();
    if (image.Empty()) return nullptr;
    // An empty set means the operation takes any format, so the buffer is used unconverted.
    if (accepted.Empty() || accepted.Contains(image.PixelFormat())) return &image;
    if (!AutoConvertFormat) return nullptr;
    const F target = GateTarget(image.PixelFormat(), accepted);
    // When no accepted format is found, or the conversion fails, nullptr is returned and the
    // operation does not run.
    if (target == F::pfNull || !ConvertPixelFormat(image, target)) return nullptr;
    return &image;
}

}  // namespace imageops
