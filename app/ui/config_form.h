#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace app {

// Options: the rename series, the existing-file policy, the include-subfolders option, whether
// a run keeps the folder structure, and on a page of their own the photo options
// (app/photo_options.h).
// Every showing starts from the stored values; only "OK" stores, in memory and in Config.ini
// at once, so "Cancel" and Escape discard what was changed.
class TConfigForm final : public QDialog {
    Q_OBJECT
public:
    // Loads the stored options into ProgramRunOptions() and the controls; a key that is not
    // a whole number is reported and the options in force stay as they were.
    explicit TConfigForm(QWidget* parent = nullptr);

    // Reads the six keys of Config.ini and the photo options' keys into the program-wide options
    // and the controls.
    // Throws ConvertError for a key that is not a whole number.
    void Load();
    // Where the example name takes its extension from: the output window's selected format.
    void SetExampleExtension(std::function<std::string()> extension) { m_exampleExtension = std::move(extension); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormKeyPress(QKeyEvent* event);
    void RadioButton4Click();
    void RadioButton5Click();
    void Edit1Change();
    void ComboBox1Change();
    void Edit2Change();
    void UpDown1Click(int step);
    void Button1Click();
    // Writes the controls' values to Config.ini and the program-wide options; throws
    // ConvertError, storing nothing, when the start text is not a whole number.
    void Store();
    void EnableRenamePanel();

    QRadioButton* m_radioButton1;
    QRadioButton* m_radioButton2;
    QRadioButton* m_radioButton3;
    QRadioButton* m_radioButton4;
    QRadioButton* m_radioButton5;
    QFrame* m_panel1;
    QLineEdit* m_edit1;
    QComboBox* m_comboBox1;
    QLineEdit* m_edit2;
    QWidget* m_upDown1;
    QLabel* m_label5;
    std::function<std::string()> m_exampleExtension;
    QCheckBox* m_checkBox1;
    QCheckBox* m_rememberList;
    QCheckBox* m_uprightBox;
    QCheckBox* m_keepDatesBox;
    QComboBox* m_profilesBox;
    QComboBox* m_metadataBox;
    QCheckBox* m_keepTree;
    QPushButton* m_button1;
    QPushButton* m_button2;
};

}  // namespace app
