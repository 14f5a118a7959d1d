#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace preview {

class ImageViewWidget;

// The right-hand column of the main window: "Before" (Label1) over the before view
// (ImageView1), "After" (Label4) over the after view (ImageView2), the progress bar
// (ProgressBar1) and the "Process Files" button (SpeedButton14). The views keep their
// proportion and grow with the room the panel is given.
class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget* parent = nullptr);

    ImageViewWidget& Before() const { return *m_imageView1; }
    ImageViewWidget& After() const { return *m_imageView2; }
    QToolButton* ProcessButton() const { return m_speedButton14; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of everything but the two views.
    int HeightBesideViews() const;
    void PlaceControls();

    QLabel* m_label1;
    ImageViewWidget* m_imageView1;
    QLabel* m_label4;
    ImageViewWidget* m_imageView2;
    QProgressBar* m_progressBar1;
    QToolButton* m_speedButton14;
};

}  // namespace preview
