#pragma once

#include <QDialog>

#include "filters/filter_params.h"

class QCheckBox;
class QComboBox;
class QToolButton;

namespace filters {

struct ResizeValues {
    int width;                      // pixels; -1 for "Auto"
    int height;                     // pixels; -1 for "Auto"
    int resample;                   // 0..6: None, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell
    int mode = kResizeWidthHeight;  // or kResizeLongestSide, kResizeShortestSide
    int side = 0;                   // pixels, for the longest or shortest side
    bool noEnlarge = false;
};

// "Resize Settings": the target width and height, each a number or "Auto", a list of fixed
// sizes that fills both, a button that swaps them, and the resampling filter. Besides them, a
// picture can be resized by its longest or its shortest side to one size, and a check box
// leaves pictures already at or below the size as they are.
class TResizeForm final : public QDialog {
    Q_OBJECT
public:
    explicit TResizeForm(QWidget* parent);
    void Open(const ResizeValues& values);
    // Both sizes converted before anything is handed back: "Auto" exactly (same case, no
    // blanks) is -1, anything else must be a whole number, or base::ConvertError
    // "'%s' is not a valid integer value" is thrown. The side is converted only in the modes
    // that use it; the other mode's fields are handed back as they were opened.
    ResizeValues Values() const;

public slots:
    // OK closes the dialog only when both sizes convert; otherwise the bad fields are marked
    // and the first one takes the focus.
    void accept() override;

private:
    void ComboBox2Change(int index);
    void SpeedButton1Click();
    // Enables the fields of the chosen mode.
    void ModeChange(int mode);

    QComboBox* m_comboBox1;       // resampling filter
    QComboBox* m_comboBox2;       // fixed sizes
    QComboBox* m_comboBox3;       // width
    QComboBox* m_comboBox4;       // height
    QToolButton* m_speedButton1;  // swap
    QComboBox* m_modeBox;         // width and height, longest side, shortest side
    QComboBox* m_sideBox;
    QCheckBox* m_noEnlarge;
    ResizeValues m_opened{-1, -1, 0};  // what the unused fields hand back
};

}  // namespace filters
