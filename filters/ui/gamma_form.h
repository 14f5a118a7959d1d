#pragma once

#include "filters/ui/adjust_dialog.h"

class QCheckBox;

namespace filters {

// "Gamma Settings": gamma in tenths (1..100, shown as 0.1..10) and the channels it acts on,
// previewed on the full copy. The preview reads the slider, not the field.
class TGammaForm final : public AdjustDialog {
    Q_OBJECT
public:
    explicit TGammaForm(QWidget* parent);
    // The pane, the slider and field, the three boxes, then one preview.
    void Open(const imageops::TImageBuffer& before, int gamma, bool red, bool green, bool blue);
    int Gamma() const { return Position(0); }
    bool Red() const;
    bool Green() const;
    bool Blue() const;

protected:
    void Edit1Change() override;
    void Button3Click() override;
    void TrackBarChange(int row) override;

private:
    QCheckBox* m_checkBox1;  // Red
    QCheckBox* m_checkBox2;  // Green
    QCheckBox* m_checkBox3;  // Blue
};

}  // namespace filters
