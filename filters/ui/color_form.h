#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Color Balance Settings": separate red, green and blue offsets, each -100..100, previewed
// on the full copy.
class TColorForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TColorForm(QWidget* parent);
    // The pane, the three sliders, the three fields, then one preview.
    void Open(const imageops::TImageBuffer& before, int red, int green, int blue);

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
