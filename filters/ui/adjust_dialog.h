#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "imageops/image_buffer.h"

class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace imageops {
class TImageProc;
}
namespace preview {
class ImageViewWidget;
}

namespace filters {

// The width of the before and after panes; the reduced previews are resampled to it.
inline constexpr int kPaneWidth = 273;
// The full-size members preview on the picture itself up to this longer side; a larger one
// is reduced to it once on opening, so a preview step stays quick on a photograph of many
// megapixels while the pane, which fits the picture into 273 pixels, looks the same.
inline constexpr int kFullPreviewSide = 1200;

// One value row: a caption, a slider and its number field. A decimal row shows the slider
// position × 0.1 in its field (blur and gamma are stored in tenths).
struct SliderRowSpec {
    const char* caption;
    int minimum;
    int maximum;
    int tickStep;
    int position;      // of a fresh dialog
    const char* text;  // of a fresh dialog; need not match the position
    bool decimal = false;
    int pageStep = 10;
};

// The shell the eight adjustment dialogs share: a group box with the "Before" and "After"
// panes and the value rows, and Reset, OK and Cancel under it. The value handed back is
// always a slider position, never the text of a field. None of the buttons is the default
// button, so Enter in a field does nothing; Esc cancels.
//
// Handlers, as in every member: a slider change writes the position into its field; a change
// of any field runs the preview (Edit1Change) from the field texts; a key release in a field
// moves its slider to the typed value, which the slider clamps to its range. A typed value
// beyond the range is rewritten to the clamped one, so the field, the preview and what OK
// stores agree. A field whose text does not convert turns red with the conversion message as
// its tool tip, and the handler that read it stops: preview and slider stay as they were.
class AdjustDialog : public QDialog {
    Q_OBJECT
public:
    preview::ImageViewWidget& BeforeView() const { return *m_imageView1; }  // ImageView1
    preview::ImageViewWidget& AfterView() const { return *m_imageView2; }   // ImageView2
    // The slider of row 0, 1 or 2 (TrackBar1..3) and its field (Edit1..3).
    QSlider* TrackBar(int row) const;
    QLineEdit* Edit(int row) const;
    int Position(int row) const;

protected:
    AdjustDialog(QWidget* parent, const QString& title, const QString& groupCaption, bool resizable);

    void AddRow(const SliderRowSpec& shape);
    // Where a member puts controls below its rows (the gamma channel boxes).
    QBoxLayout* ExtraRowLayout() const { return m_extraRow; }

    // The live preview: reads the fields and calls RunPreview.
    virtual void Edit1Change() = 0;
    // Sets the sliders (and whatever else) to the member's reset values.
    virtual void Button3Click() = 0;
    virtual void TrackBarChange(int row);
    void EditKeyUp(int row);

    // The opener's steps for the panes: the reduced group previews on a copy resampled to
    // the pane width (Lanczos3) while the after pane starts with the full copy; the full-size
    // group previews on the full copy, up to kFullPreviewSide.
    void LoadReducedPanes(const imageops::TImageBuffer& before);
    void LoadFullPanes(const imageops::TImageBuffer& before);

    // A field's text converted; nullopt, with the field marked, when it does not convert.
    std::optional<int> ReadInt(int row);
    std::optional<double> ReadFloat(int row);
    // The after pane becomes a copy of the before pane's image with apply run on it.
    void RunPreview(const std::function<void(imageops::TImageProc&)>& apply);
    // Sets a field's text without waiting for a key: used by the opener.
    void SetText(int row, const QString& text);
    void SetPosition(int row, int position);
    // Slider and field set without running their handlers: the full-size members' openers
    // write all values first and then preview once.
    void WriteQuietly(int row, int position, const QString& text);
    QString PositionText(int row, int position) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        SliderRowSpec shape;
        QSlider* slider;
        QLineEdit* edit;
    };
    void MarkField(QLineEdit* edit, const QString& error);

    preview::ImageViewWidget* m_imageView1;
    preview::ImageViewWidget* m_imageView2;
    QGroupBox* m_group;
    QGridLayout* m_rowsLayout;
    QBoxLayout* m_extraRow;
    std::vector<Row> m_rows;
    std::array<QPushButton*, 3> m_buttons;  // Reset, OK, Cancel
};

}  // namespace filters
