/*
 * Builds the rotate dialog on AdjustDialog with one row running from -180 to 180 in steps of 5.
 * Each readable angle is previewed by rotating the full-size copy.
 */
#include "filters/ui/rotate_form.h"

#include "imageops/image_proc.h"

namespace filters {

TRotateForm::TRotateForm(QWidget* parent) : AdjustDialog(parent, "Rotate Settings", "Rotate", false) {
    setObjectName("RotateForm");
    AddRow({"Rotate", -180, 180, 5, 0, "0"});
}

void TRotateForm::Open(const imageops::TImageBuffer& before, int rotate) {
    LoadFullPanes(before);
    WriteQuietly(0, rotate, QString::number(rotate));
    Edit1Change();
}

void TRotateForm::Edit1Change() {
    const std::optional<int> angle = ReadInt(0);
    // An angle that cannot be read returns before RunPreview, so no preview runs for it.
    if (!angle) return;
    // The angle is captured by value, so the preview step does not refer to the local optional
    // after this function returns.
    RunPreview([a = *angle](imageops::TImageProc& proc) {
        // Background -1: the pane's own background colour.
        proc.Rotate(static_cast<double>(a), true, imageops::TAntialiasMode::amFast, -1);
    });
}

// Reset puts the single row back to 0 degrees.
void TRotateForm::Button3Click() { SetPosition(0, 0); }

}  // namespace filters
