#pragma once

#include <QFileDialog>

class QLabel;
class QTimer;

namespace preview {

class ImageViewWidget;

// The open-image dialog: several files, filtered by the readable formats, with a preview of
// the file under the cursor beside the file list.
class OpenImageDialog final : public QFileDialog {
    Q_OBJECT
public:
    OpenImageDialog(QWidget* parent, const QString& folder);

private:
    void ShowPreview();

    ImageViewWidget* m_preview;
    QLabel* m_previewInfo;
    QTimer* m_previewDelay;
    QString m_previewPath;
};

// The name filters: all readable extensions, all files, then one entry per format.
QStringList OpenImageFilters();

}  // namespace preview
