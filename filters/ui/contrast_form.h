#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Contrast Settings": the contrast amount, -100..100, previewed on the
// reduced copy.
class TContrastForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TContrastForm(QWidget* parent);
    // The opener's steps: the panes from the before image, then the field, then the slider.
    void Open(const imageops::TImageBuffer& before, int contrast);
    int Contrast() const { return Position(0); }

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
