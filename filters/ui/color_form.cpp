/*
 * Holds three integer rows, for red, green and blue offsets, which are previewed together through
 * AdjustRGB on the full before pane. Open writes all rows with signals blocked and then previews
 * once.
 */
#include "filters/ui/color_form.h"

#include "imageops/image_proc.h"

namespace filters {

TColorForm::TColorForm(QWidget* parent) : AdjustDialog(parent, "Color Balance Settings", "Color Balance", false) {
    setObjectName("ColorForm");
    AddRow({"Red:", -100, 100, 5, 0, "0"});
    AddRow({"Green:", -100, 100, 5, 0, "0"});
    AddRow({"Blue:", -100, 100, 5, 0, "0"});
}

void TColorForm::Open(const imageops::TImageBuffer& before, int red, int green, int blue) {
    LoadFullPanes(before);
    const int values[3] = {red, green, blue};
    for (int row = 0; row < 3; ++row) WriteQuietly(row, values[row], QString::number(values[row]));
    Edit1Change();
}

void TColorForm::Edit1Change() {
    const std::optional<int> r = ReadInt(0), g = ReadInt(1), b = ReadInt(2);
    // If any field fails to convert, the preview stops and the after pane keeps its last image.
    if (!r || !g || !b) return;
    RunPreview([r = *r, g = *g, b = *b](imageops::TImageProc& proc) { proc.AdjustRGB(r, g, b); });
}

void TColorForm::Button3Click() {
    // Each slider that actually moves reruns the preview through its field, so a reset can preview
    // up to three times.
    for (int row = 0; row < 3; ++row) SetPosition(row, 0);
}

}  // namespace filters
