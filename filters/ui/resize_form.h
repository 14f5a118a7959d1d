#pragma once

#include <QDialog>

class QComboBox;

namespace filters {

struct ResizeValues {
    int width;     // pixels; -1 for "Auto"
    int height;    // pixels; -1 for "Auto"
    int resample;  // 0..6: None, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell
};

// "Resize Settings": the target width and height, each a number or "Auto", a list of fixed
// sizes that fills both, a button that swaps them, and the resampling filter.
class TResizeForm final : public QDialog {
    Q_OBJECT
public:
    explicit TResizeForm(QWidget* parent);
    void Open(const ResizeValues& values);
    // Both sizes converted before anything is handed back: "Auto" exactly (same case, no
    // blanks) is -1, anything else must be a whole number, or base::ConvertError
    // "'%s' is not a valid integer value" is thrown.
    ResizeValues Values() const;

public slots:
    // OK closes the dialog only when both sizes convert; otherwise the bad fields are marked
    // and the first one takes the focus.
    void accept() override;

private:
    void ComboBox2Change(int index);
    void SpeedButton1Click();

    QComboBox* m_comboBox1;  // resampling filter
    QComboBox* m_comboBox2;  // fixed sizes
    QComboBox* m_comboBox3;  // width
    QComboBox* m_comboBox4;  // height
};

}  // namespace filters
