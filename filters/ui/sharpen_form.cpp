/*
 * Builds the sharpen dialog on AdjustDialog with field 0 for intensity and field 1 for
 * neighbourhood. Open loads the before image and writes both values through WriteQuietly. It then
 * calls Edit1Change itself for the first preview, and that handler reruns Sharpen with the two
 * parsed values.
 */
#include "filters/ui/sharpen_form.h"

#include "imageops/image_proc.h"

namespace filters {

TSharpenForm::TSharpenForm(QWidget* parent) : AdjustDialog(parent, "Sharpen Settings", "Sharpen", false) {
    setObjectName("SharpenForm");
    AddRow({"Intensity:", 0, 50, 5, 1, "1", false, 1});
    AddRow({"Neighbourhood:", 0, 10, 1, 4, "1"});
}

void TSharpenForm::Open(const imageops::TImageBuffer& before, int intensity, int neighbourhood) {
    LoadFullPanes(before);
    WriteQuietly(0, intensity, QString::number(intensity));
    WriteQuietly(1, neighbourhood, QString::number(neighbourhood));
    Edit1Change();
}

void TSharpenForm::Edit1Change() {
    const std::optional<int> intensity = ReadInt(0), neighbourhood = ReadInt(1);
    // The preview is skipped until both fields parse as whole numbers.
    if (!intensity || !neighbourhood) return;
    RunPreview([i = *intensity, n = *neighbourhood](imageops::TImageProc& proc) { proc.Sharpen(i, n); });
}

// Both to 0, not to a fresh dialog's 1 and 4.
void TSharpenForm::Button3Click() {
    SetPosition(0, 0);
    SetPosition(1, 0);
}

}  // namespace filters
