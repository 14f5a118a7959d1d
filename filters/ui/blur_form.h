#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Blur Settings": the blur radius in tenths (0..100), shown in the field in pixels (0..10),
// previewed on the reduced copy.
class TBlurForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TBlurForm(QWidget* parent);
    void Open(const imageops::TImageBuffer& before, int blur);
    int Blur() const { return Position(0); }

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
