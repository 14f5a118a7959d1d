#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Rotate Settings": the angle in degrees, -180..180, previewed on the full copy with the
// uncovered corners in the pane's background colour.
class TRotateForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TRotateForm(QWidget* parent);
    // The pane, the slider, the field, then one preview whatever the angle.
    void Open(const imageops::TImageBuffer& before, int rotate);
    int Rotate() const { return Position(0); }

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
