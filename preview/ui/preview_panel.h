#pragma once

#include <QWidget>

class QToolButton;

namespace preview {

class ImageViewWidget;

// The right-hand column of the main window: "Before" (Label1) over the before view
// (ImageView1), "After" (Label4) over the after view (ImageView2), the progress bar
// (ProgressBar1) and the "Process Files" button (SpeedButton14).
class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget* parent = nullptr);

    ImageViewWidget& Before() const { return *m_imageView1; }
    ImageViewWidget& After() const { return *m_imageView2; }
    QToolButton* ProcessButton() const { return m_speedButton14; }

private:
    ImageViewWidget* m_imageView1;
    ImageViewWidget* m_imageView2;
    QToolButton* m_speedButton14;
};

}  // namespace preview
