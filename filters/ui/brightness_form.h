#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Brightness Settings": one offset for all three channels, -100..100, previewed on the
// reduced copy.
class TBrightnessForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TBrightnessForm(QWidget* parent);
    // The opener's steps: the panes from the before image, then the field, then the slider.
    void Open(const imageops::TImageBuffer& before, int brightness);
    int Brightness() const { return Position(0); }

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
