#pragma once

#include <functional>

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

class TImageView;

// Runs operations in place on the current layer of its view, behind the pixel-format gate,
// and forwards their progress.
class TImageProc {
public:
    explicit TImageProc(TImageView& view) : m_view(view) {}
    TImageProc(const TImageProc&) = delete;
    TImageProc& operator=(const TImageProc&) = delete;

    // Converts an unaccepted buffer to an accepted format when allowed.
    bool AutoConvertFormat = true;
    // Receives 0..100 while an operation runs.
    ProgressFn OnProgress;

    // The pixel-format gate: the current buffer, converted when needed, or nullptr when the
    // operation must not run.
    TImageBuffer* Prepare(FormatSet accepted);
    void Progress(int percent) const {
        if (OnProgress) OnProgress(percent);
    }

    // Colour, tone and geometry operations.

    // Neighbourhood filters and effects.

private:
    TImageView& m_view;
};

// The format the gate converts to, or pfNull when none; exposed for tests.
TPixelFormat GateTarget(TPixelFormat present, FormatSet accepted);

}  // namespace imageops
