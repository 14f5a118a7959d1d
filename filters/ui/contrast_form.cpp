/*
 * Holds one integer row, -100 to 100, passed as a double to Contrast on the reduced before pane.
 * Contrast returns the slider position.
 */
#include "filters/ui/contrast_form.h"

#include "imageops/image_proc.h"

namespace filters {

TContrastForm::TContrastForm(QWidget* parent) : AdjustDialog(parent, "Contrast Settings", "Contrast", false) {
    setObjectName("ContrastForm");
    AddRow({"Contrast:", -100, 100, 5, 0, "0"});
}

void TContrastForm::Open(const imageops::TImageBuffer& before, int contrast) {
    LoadReducedPanes(before);
    // The text previews first. The slider then rewrites the field only if its position changes.
    SetText(0, QString::number(contrast));
    SetPosition(0, contrast);
}

void TContrastForm::Edit1Change() {
    const std::optional<int> v = ReadInt(0);
    if (!v) return;
    RunPreview([v = *v](imageops::TImageProc& proc) { proc.Contrast(static_cast<double>(v)); });
}

void TContrastForm::Button3Click() { SetPosition(0, 0); }

}  // namespace filters
