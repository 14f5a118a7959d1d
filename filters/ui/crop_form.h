#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace filters {

struct CropValues {
    int left, top, right, bottom;  // cropNumber1..4
    int unit;                      // cropPixels: 0 pixels, 1 percent
};

// "CropSettings": the four distances of the kept rectangle from the image edges, in pixels or
// percent. Enter in a field moves on to the next one, from the last to OK.
class TCropForm final : public QDialog {
    Q_OBJECT
public:
    explicit TCropForm(QWidget* parent);
    // The fields, the unit, then the unit labels.
    void Open(const CropValues& values);
    // Every field converted before anything is handed back: throws base::ConvertError
    // "'%s' is not a valid integer value" for the first that is not a whole number.
    CropValues Values() const;

public slots:
    // OK closes the dialog only when every field converts; otherwise the bad fields are
    // marked and the first one takes the focus.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ComboBox1Change();
    void EditKeyUp(int field);

    QLineEdit* m_edits[4];  // Edit1..Edit4: Left, Top, Right, Bottom
    QComboBox* m_comboBox1;
    QLabel* m_unitLabels[3];  // Label5..Label7
    QPushButton* m_button1;
};

}  // namespace filters
