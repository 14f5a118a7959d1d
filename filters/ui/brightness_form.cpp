/*
 * Holds one integer row, -100 to 100, whose value the preview adds equally to red, green and blue
 * on the reduced before pane.
 */
#include "filters/ui/brightness_form.h"

#include "imageops/image_proc.h"

namespace filters {

TBrightnessForm::TBrightnessForm(QWidget* parent) : AdjustDialog(parent, "Brightness Settings", "Brightness", false) {
    setObjectName("BrightnessForm");
    AddRow({"Brightness:", -100, 100, 5, 0, "0"});
}

void TBrightnessForm::Open(const imageops::TImageBuffer& before, int brightness) {
    LoadReducedPanes(before);
    // Setting the text previews at once. The slider set afterwards rewrites the field only if its
    // position actually changes.
    SetText(0, QString::number(brightness));
    SetPosition(0, brightness);
}

void TBrightnessForm::Edit1Change() {
    const std::optional<int> v = ReadInt(0);
    if (!v) return;
    RunPreview([v = *v](imageops::TImageProc& proc) { proc.AdjustRGB(v, v, v); });
}

void TBrightnessForm::Button3Click() { SetPosition(0, 0); }

}  // namespace filters
