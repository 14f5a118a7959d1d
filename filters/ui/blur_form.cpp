/*
 * Holds one decimal row for the blur radius in tenths. The preview blurs with the field's value in
 * pixels, while Blur returns the slider position.
 */
#include "filters/ui/blur_form.h"

#include "base/text_convert.h"
#include "imageops/image_proc.h"

namespace filters {

TBlurForm::TBlurForm(QWidget* parent) : AdjustDialog(parent, "Blur Settings", "Blur", false) {
    setObjectName("BlurForm");
    AddRow({"Blur:", 0, 100, 5, 10, "0", true});
}

void TBlurForm::Open(const imageops::TImageBuffer& before, int blur) {
    LoadReducedPanes(before);
    SetText(0, QString::fromStdString(base::FloatToStr(blur * 0.1)));
    SetPosition(0, blur);
}

void TBlurForm::Edit1Change() {
    const std::optional<double> radius = ReadFloat(0);
    if (!radius) return;
    RunPreview([r = *radius](imageops::TImageProc& proc) { proc.Blur(r); });
}

// The slider handler writes "0" into the field, which reruns the preview.
void TBlurForm::Button3Click() { SetPosition(0, 0); }

}  // namespace filters
