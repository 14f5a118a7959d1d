/*
 * Builds Qt's own open dialog for several existing files, filtered by the codec registry's open
 * filters, and adds a fixed 200 × 200 preview with a caption in a new grid column. Each change of
 * the current file stores the path and restarts a single-shot timer. Only when that timer runs out
 * does ShowPreview decode the stored path, so a quick run of cursor moves decodes only the last
 * file.
 */
#include "preview/ui/open_image_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "output/codecs/codec_registry.h"
#include "preview/ui/image_file_loader.h"
#include "preview/ui/image_view_widget.h"

namespace preview {
namespace {

constexpr int kPreviewDelayMs = 150;  // lets quick cursor moves pass without decoding each file

}  // namespace

// Converts each filter string to QString, keeping the order the registry returns them in.
QStringList OpenImageFilters() {
    QStringList filters;
    for (const std::string& filter : output::codecs::OpenDialogFilters()) filters << QString::fromStdString(filter);
    return filters;
}

OpenImageDialog::OpenImageDialog(QWidget* parent, const QString& folder) : QFileDialog(parent, "Open", folder) {
    setObjectName("OpenImageDialog");
    // Qt's own dialog: a native one has no room for the preview.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(OpenImageFilters());

    auto* pane = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(6, 0, 0, 0);
    m_preview = new ImageViewWidget(pane);
    m_preview->setObjectName("PreviewView");
    m_preview->setFixedSize(200, 200);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_previewInfo = new QLabel(pane);
    m_previewInfo->setObjectName("PreviewInfo");
    m_previewInfo->setAlignment(Qt::AlignCenter);
    m_previewInfo->setWordWrap(true);
    m_previewInfo->setFixedWidth(200);
    paneLayout->addWidget(m_preview);
    paneLayout->addWidget(m_previewInfo);
    paneLayout->addStretch();
    // Qt's dialog is a grid: file list and name row in column 1 and beyond; the pane goes
    // into a new column at the right of them.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);

    // start() restarts a running single-shot timer, so the timeout comes 150 ms after the last
    // change. For example, changes at 0, 100 and 200 ms give a single preview, of the third path,
    // at 350 ms.
    m_previewDelay = new QTimer(this);
    m_previewDelay->setSingleShot(true);
    m_previewDelay->setInterval(kPreviewDelayMs);
    connect(m_previewDelay, &QTimer::timeout, this, &OpenImageDialog::ShowPreview);
    // The path is kept in a member because the timer's timeout signal carries no argument.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        m_previewPath = path;
        m_previewDelay->start();
    });
    resize(860, 480);
}

// image starts empty. For a folder or an empty path, the view is cleared and the caption left
// blank. A failed load shows "No preview", and a thrown exception shows its message.
void OpenImageDialog::ShowPreview() {
    imageops::TImageBuffer image;
    QString info;
    // currentChanged also reports folders, and isFile keeps them from being decoded.
    if (QFileInfo(m_previewPath).isFile()) {
        try {
            if (LoadImageFile(m_previewPath.toStdString(), image))
                info = QStringLiteral("%1 x %2").arg(image.Width()).arg(image.Height());
            else
                info = "No preview";
        } catch (const std::exception& error) {
            info = QString::fromStdString(error.what());
        }
    }
    // Called in every case, so the previous file's picture never stays beside another file's
    // caption.
    m_preview->SetImage(image);
    m_previewInfo->setText(info);
}

}  // namespace preview
