#pragma once

#include "filters/ui/adjust_dialog.h"

namespace filters {

// "Sharpen Settings": intensity 0..50 and neighbourhood 0..10, previewed on the full copy.
class TSharpenForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TSharpenForm(QWidget* parent);
    // The pane, the two fields and sliders, then one preview.
    void Open(const imageops::TImageBuffer& before, int intensity, int neighbourhood);
    int Intensity() const { return Position(0); }
    int Neighbourhood() const { return Position(1); }

protected:
    void Edit1Change() override;
    void Button3Click() override;
};

}  // namespace filters
