#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Hue/Saturation Settings": hue, saturation and lightness changes, each -100..100, previewed
// on the full copy. The one resizable member.
class THueForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit THueForm(QWidget* parent);
    // The pane, the three sliders, the three fields, then one preview.
    void Open(const imageops::TImageBuffer& before, int hue, int saturation, int lightness);

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
