#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QRadioButton;
class QToolButton;

namespace imageops {
class TImageBuffer;
}

namespace preview {

class ImageViewWidget;

// What the viewer needs of the main window: its image list and its two previews.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;
    virtual int EntryCount() const = 0;
    virtual std::optional<int> CurrentEntry() const = 0;
    virtual std::string EntryPath(int index) const = 0;
    // Makes entry index the only selected one and runs the list's click on it.
    virtual void SelectAndLoad(int index) = 0;
    virtual const imageops::TImageBuffer& BeforeImage() const = 0;
    virtual const imageops::TImageBuffer& AfterImage() const = 0;
    virtual void RefreshAfterView() = 0;
    virtual void SetAfterViewTracking(bool on) = 0;
    // Reloads the current entry into both previews, even when it was the one clicked last.
    virtual void ReloadCurrent() = 0;
};

// "View": one entry of the image list large, as loaded or processed, with stepping and zoom.
class TViewForm final : public QDialog {
    Q_OBJECT
public:
    explicit TViewForm(QWidget* parent = nullptr);

    void SetHost(ViewerHost* host) { m_host = host; }
    // Shows the current entry modally, copied from the preview the radio buttons name.
    void Open();

    // The size label's text for a file of that many bytes: megabytes with two decimals.
    static QString FileSizeText(qint64 bytes);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void StepTo(int index);
    void UpdateInfo();
    void ShowHostImage();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void ImageView1MouseDown(Qt::MouseButton button);
    void ImageView1DblClick();
    bool AfterSelected() const;

    ViewerHost* m_host = nullptr;
    ImageViewWidget* m_imageView1;
    QToolButton* m_speedButton6;
    QToolButton* m_speedButton7;
    QRadioButton* m_radioButton1;
    QRadioButton* m_radioButton2;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    // Set while "Before" was shown and the list stepped: the after preview is out of date.
    bool m_afterStale = false;
};

}  // namespace preview
