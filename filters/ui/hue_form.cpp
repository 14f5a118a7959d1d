/*
 * Builds a hue, saturation and lightness dialog on AdjustDialog. Open loads the panes, writes the
 * three rows through WriteQuietly and previews once, and each later edit reruns AdjustHSL through
 * RunPreview.
 */
#include "filters/ui/hue_form.h"

#include "imageops/image_proc.h"

namespace filters {

THueForm::THueForm(QWidget* parent) : AdjustDialog(parent, "Hue/Saturation Settings", "Hue/Saturation", true) {
    setObjectName("HueForm");
    AddRow({"Hue:", -100, 100, 5, 0, "0"});
    AddRow({"Saturation:", -100, 100, 5, 0, "0"});
    AddRow({"Lightness:", -100, 100, 5, 0, "0"});
}

void THueForm::Open(const imageops::TImageBuffer& before, int hue, int saturation, int lightness) {
    LoadFullPanes(before);
    const int values[3] = {hue, saturation, lightness};
    for (int row = 0; row < 3; ++row) WriteQuietly(row, values[row], QString::number(values[row]));
    Edit1Change();
}

void THueForm::Edit1Change() {
    const std::optional<int> h = ReadInt(0), s = ReadInt(1), l = ReadInt(2);
    // If any row does not read as an integer, no preview runs for this edit.
    if (!h || !s || !l) return;
    RunPreview([h = *h, s = *s, l = *l](imageops::TImageProc& proc) { proc.AdjustHSL(h, s, l); });
}

void THueForm::Button3Click() {
    // Each of the three sliders goes back to 0.
    for (int row = 0; row < 3; ++row) SetPosition(row, 0);
}

}  // namespace filters
