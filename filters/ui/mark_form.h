#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSlider;
class QToolButton;

namespace filters {

class ColourSwatch;
class TextRaster;
class UpDown;
class WatermarkSettings;

// "Water Mark": the watermark settings with a live preview on the built-in sample picture.
// One instance lives from start to exit. Its controls edit the settings object directly, so
// every change is in force at once for previews and batches, and Cancel undoes nothing; only
// Reset goes back to the settings file last written or read.
class TMarkForm final : public QDialog {
    Q_OBJECT
public:
    TMarkForm(WatermarkSettings& settings, const TextRaster& raster, QWidget* parent = nullptr);
    ~TMarkForm() override;

    WatermarkSettings& Settings() const { return m_settings; }
    // The preset side: the settings file of a preset. Loading shows the read values in the
    // controls; a preview follows at the next change or showing.
    void SaveSettings(const std::filesystem::path& file);
    void LoadSettings(const std::filesystem::path& file);
    // Puts the settings object's values into the controls, for a change made to it from
    // outside (a preset load).
    void ShowSettings();
    // Renders the mark on the sample picture into the preview (SpeedButton10Click).
    void SpeedButton10Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SliderPair {
        QSlider* slider;
        QLineEdit* edit;
        UpDown* upDown;
        int WatermarkSettings::*field;
    };

    QWidget* BuildPreviewGroup();
    QWidget* BuildPositionGroup();
    QWidget* BuildImageGroup();
    QWidget* BuildTextGroup();
    QWidget* BuildFrameGroup();
    QWidget* EnableHeader(QCheckBox* box, QWidget* body, QWidget* group);
    // Adds TrackBar<number> with Edit<editNumber> and UpDown<editNumber> to a row.
    QLayout* AddSliderPair(QWidget* parent, int number, int editNumber, int minimum, int maximum,
                           int WatermarkSettings::*field);
    QLineEdit* AddNumberField(QWidget* parent, const char* editName, const char* upDownName, int minimum, int maximum,
                              UpDown** upDown);
    void TrackBarChange(std::size_t pair);
    void EditChange(std::size_t pair);
    void EnableBoxClick();
    void ChooseColour(ColourSwatch* swatch, int WatermarkSettings::*field);
    void ToolButton1Click();
    void SpeedButton19Click();
    void Button3Click();
    // Writes a control's value into the settings and refreshes, unless the controls are
    // being filled from the settings.
    void Edited(const std::function<void()>& store);
    void MarkNumberFields();

    WatermarkSettings& m_settings;
    const TextRaster& m_raster;
    bool m_refreshGuard = false;  // a render or a read is running
    bool m_showing = false;       // the controls are being filled from the settings

    QScrollArea* m_scrollBox1;
    QLabel* m_image1;        // the preview
    QCheckBox* m_checkBox1;  // hidden "Add Watermark to Image", always checked
    QWidget* m_groups[5];    // preview, position, picture, text, frame
    QAbstractButton* m_reset;
    // Position.
    QButtonGroup* m_positions;
    QLineEdit* m_edit7;
    QLineEdit* m_edit8;
    UpDown* m_upDown7;
    UpDown* m_upDown8;
    QRadioButton* m_radioButton1;
    QRadioButton* m_radioButton2;
    // Picture.
    QCheckBox* m_checkBox6;
    QWidget* m_imageBody;
    QLineEdit* m_edit1;
    // Text.
    QCheckBox* m_checkBox4;
    QWidget* m_textBody;
    QComboBox* m_fontName;
    QLineEdit* m_fontSize;
    UpDown* m_upDown1;
    ColourSwatch* m_colorSelect;
    QToolButton* m_boldButton;
    QToolButton* m_italicButton;
    QToolButton* m_underlineButton;
    QButtonGroup* m_alignment;
    QPlainTextEdit* m_memo1;
    QComboBox* m_comboBox1;
    // Frame.
    QCheckBox* m_checkBox5;
    QWidget* m_frameBody;
    QLineEdit* m_edit9;
    UpDown* m_upDown9;
    ColourSwatch* m_panel5;
    ColourSwatch* m_panel6;
    // Text opacity, picture opacity, picture size, frame opacity.
    std::vector<SliderPair> m_pairs;
};

}  // namespace filters
