#include "preview/ui/open_image_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "preview/ui/image_file_loader.h"
#include "preview/ui/image_view_widget.h"

namespace preview {
namespace {

struct ReadableFormat {
    const char* name;
    const char* patterns;
};

// The formats the program reads, in the order the dialog lists them.
constexpr ReadableFormat kReadableFormats[] = {
    {"TIFF", "*.tif *.tiff *.fax *.g3n *.g3f *.xif"},
    {"GIF", "*.gif"},
    {"JPEG", "*.jpg *.jpeg *.jpe *.jif"},
    {"PCX", "*.pcx"},
    {"Windows bitmap", "*.bmp *.dib *.rle"},
    {"Windows icon", "*.ico"},
    {"Windows cursor", "*.cur"},
    {"PNG", "*.png"},
    {"Windows metafiles", "*.wmf *.emf"},
    {"Targa", "*.tga *.targa *.vda *.icb *.vst *.pix"},
    {"Portable pixmap family", "*.pxm *.ppm *.pgm *.pbm"},
    {"Wireless bitmap", "*.wbmp"},
    {"JPEG 2000", "*.jp2"},
    {"JPEG 2000 code stream", "*.j2k *.jpc *.j2c"},
    {"Multipage PCX", "*.dcx"},
    {"Camera raw", "*.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f *.bay *.orf *.srf *.mrw *.dcr *.sr2"},
    {"Photoshop", "*.psd"},
    {"DICOM", "*.dcm *.dic *.dicom"},
    {"HD Photo", "*.wdp *.hdp"},
    {"Video", "*.avi *.mpeg *.mpg *.wmv"},
};

constexpr int kPreviewDelayMs = 150;  // lets quick cursor moves pass without decoding each file

}  // namespace

QStringList OpenImageFilters() {
    QStringList all;
    QStringList perFormat;
    for (const ReadableFormat& format : kReadableFormats) {
        all << QString::fromLatin1(format.patterns);
        perFormat << QStringLiteral("%1 (%2)").arg(QLatin1String(format.name), QLatin1String(format.patterns));
    }
    return QStringList{QStringLiteral("All images (%1)").arg(all.join(' ')), QStringLiteral("All files (*)")} +
           perFormat;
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

    m_previewDelay = new QTimer(this);
    m_previewDelay->setSingleShot(true);
    m_previewDelay->setInterval(kPreviewDelayMs);
    connect(m_previewDelay, &QTimer::timeout, this, &OpenImageDialog::ShowPreview);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        m_previewPath = path;
        m_previewDelay->start();
    });
    resize(860, 480);
}

void OpenImageDialog::ShowPreview() {
    imageops::TImageBuffer image;
    QString info;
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
    m_preview->SetImage(image);
    m_previewInfo->setText(info);
}

}  // namespace preview
