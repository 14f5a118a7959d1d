#pragma once

#include <string>

class QWidget;

namespace imageops {
class TImageBuffer;
}
namespace preview {
class ImageViewWidget;
}

namespace filters {

struct FilterParams;
class TMarkForm;

// What the filter list's Settings command works on.
struct SettingsTargets {
    QWidget* owner;                        // the main window
    const imageops::TImageBuffer& before;  // the before view's image
    preview::ImageViewWidget& after;       // the after view; the effect dialogs edit its record
    FilterParams& params;
    TMarkForm* markForm;  // the watermark window; nullptr when there is none
};

struct SettingsOutcome {
    bool tick = false;     // the entry is to be ticked
    bool refresh = false;  // the after view is to be refreshed
};

// Opens the settings dialog of the filter the caption names, created for this one showing
// (the watermark window excepted), and on OK copies its values into the parameter set. A
// caption without the trailing "*" shows "The filter not have settings."; one with it that
// names no filter shows nothing. Crop and resize values are all converted before any is
// stored: a field that is not a whole number shows the conversion error and stores nothing.
SettingsOutcome OpenFilterSettings(const std::string& caption, const SettingsTargets& targets);

}  // namespace filters
