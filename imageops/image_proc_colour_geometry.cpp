/*
 * Wraps the colour, tone and geometry operations as TImageProc methods on the view's current
 * layer. Each passes its operation's format set to Prepare and skips the work when Prepare returns
 * nullptr. Otherwise it hands the operation a callback that routes percentages through Progress,
 * which reads OnProgress at each report.
 */
#include "imageops/colour.h"
#include "imageops/geometry.h"
#include "imageops/image_proc.h"
#include "imageops/image_view.h"

namespace imageops {
namespace {

// The lambda holds a reference to proc, so it must not outlive the operation call it is passed to.
// It reads OnProgress only when invoked, so an empty OnProgress is skipped by Progress.
ProgressFn Forwarding(const TImageProc& proc) {
    return [&proc](int percent) { proc.Progress(percent); };
}

}  // namespace

// Each method: the pixel-format gate, the operation with its progress forwarded, then 100.
// The row bands already end at 100; the closing call covers the operations that report
// nothing themselves (Crop, Flip) and the early returns (an empty picture, a turn by 0).

void TImageProc::AdjustRGB(int red, int green, int blue) {
    // A conversion made by Prepare stays in the current layer after the operation; nothing
    // converts it back.
    if (TImageBuffer* image = Prepare(kAdjustRGBFormats)) {
        imageops::AdjustRGB(*image, red, green, blue, Forwarding(*this));
        // Progress(100) is sent only when Prepare passed the buffer; a blocked operation reports
        // nothing at all.
        Progress(100);
    }
}

void TImageProc::Contrast(double amount) {
    if (TImageBuffer* image = Prepare(kContrastFormats)) {
        imageops::Contrast(*image, amount, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::AdjustHSL(int hue, int saturation, int lightness) {
    if (TImageBuffer* image = Prepare(kAdjustHSLFormats)) {
        imageops::AdjustHSL(*image, hue, saturation, lightness, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::GammaCorrect(double gamma, TChannelSet channels) {
    if (TImageBuffer* image = Prepare(kGammaCorrectFormats)) {
        imageops::GammaCorrect(*image, gamma, channels, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::ConvertToGray() {
    if (TImageBuffer* image = Prepare(kConvertToGrayFormats)) {
        imageops::ConvertToGray(*image, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::Negative() {
    if (TImageBuffer* image = Prepare(kNegativeFormats)) {
        imageops::Negative(*image, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::AutoEqualize() {
    if (TImageBuffer* image = Prepare(kAutoEqualizeFormats)) {
        imageops::AutoEqualize(*image, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::Crop(int x1, int y1, int x2, int y2) {
    if (TImageBuffer* image = Prepare(kCropFormats)) {
        imageops::Crop(*image, x1, y1, x2, y2);
        Progress(100);
    }
}

void TImageProc::Resample(int width, int height, TResampleFilter filter) {
    if (TImageBuffer* image = Prepare(kResampleFormats)) {
        imageops::Resample(*image, width, height, filter, Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::Rotate(double angle, bool antialias, TAntialiasMode mode, TColor background) {
    if (TImageBuffer* image = Prepare(kRotateFormats)) {
        // With -1, m_view.Background is read at this call, so the rotation uses whatever
        // background the view has now.
        imageops::Rotate(*image, angle, antialias, mode, background == -1 ? m_view.Background : background,
                         Forwarding(*this));
        Progress(100);
    }
}

void TImageProc::Flip(TFlipDir direction) {
    if (TImageBuffer* image = Prepare(kFlipFormats)) {
        imageops::Flip(*image, direction);
        Progress(100);
    }
}

}  // namespace imageops
