/*
 * Builds a settings dialog for one output format and previews its effect by encoding the preview
 * image for real. The constructor calls only the Build* helpers the page needs. Each helper adds
 * one row to a shared form, stores its widget in a member that otherwise stays null, and connects
 * that widget to SchedulePreview. SchedulePreview restarts a 200 ms single-shot timer. When the
 * timer fires, UpdatePreview collects Values(), finds the writer by a file name with the page's
 * extension, encodes, shows the byte count and decodes the bytes into the result view. Values()
 * copies the record handed in and overwrites only the fields of the page.
 */
#include "output/ui/format_settings_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <exception>

#include "output/codecs/codec_registry.h"
#include "preview/ui/image_view_widget.h"

namespace output {
namespace {

// Both preview views get this fixed size, so the dialog's fixed size, taken from sizeHint(), does
// not depend on the picture.
constexpr QSize kPreviewSize(240, 190);

// Gives the title of a page's group box and the extension UpdatePreview uses to pick the codec.
struct PageInfo {
    const char* caption;
    const char* extension;  // the writer that encodes the preview
};

// SettingsPage::None maps to an empty caption and an empty extension.
PageInfo InfoOf(SettingsPage page) {
    switch (page) {
        case SettingsPage::fpJPEG:
            return {"JPEG", "jpg"};
        case SettingsPage::fpBMP:
            return {"BMP", "bmp"};
        case SettingsPage::fpPNG:
            return {"PNG", "png"};
        case SettingsPage::fpGIF:
            return {"GIF", "gif"};
        case SettingsPage::fpTIFF:
            return {"TIFF", "tif"};
        case SettingsPage::fpPCX:
            return {"PCX", "pcx"};
        case SettingsPage::fpTGA:
            return {"TGA", "tga"};
        case SettingsPage::fpJ2000:
            return {"JPEG2000", "jp2"};
        case SettingsPage::fpWebP:
            return {"WebP", "webp"};
        case SettingsPage::fpAVIF:
            return {"AVIF", "avif"};
        case SettingsPage::fpHEIC:
            return {"HEIC", "heic"};
        case SettingsPage::fpJXL:
            return {"JPEG XL", "jxl"};
        case SettingsPage::None:
            break;
    }
    return {"", ""};
}

// These are the four TIFF codings for which CompressionChange forces the two-colour choice.
bool IsFax(TTiffCompression compression) {
    return compression == TTiffCompression::Ccitt1D || compression == TTiffCompression::G3Fax1D ||
           compression == TTiffCompression::G3Fax2D || compression == TTiffCompression::G4Fax;
}

// J2000_RATE 0..1 as the page shows it: the rate × 1000.
int RateShown(double rate) { return static_cast<int>(std::lround(std::clamp(rate, 0.0, 1.0) * 1000)); }

// Scroll bars are turned off because the view has a fixed size and is asked to fit the image.
preview::ImageViewWidget* PreviewView(QWidget* parent, const char* name) {
    auto* view = new preview::ImageViewWidget(parent);
    view->setObjectName(name);
    view->setFixedSize(kPreviewSize);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->SetAutoFit(true);
    return view;
}

QGroupBox* Framed(QWidget* parent, const QString& title, QWidget* view) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(view);
    return box;
}

QString Bytes(std::int64_t count) { return QString::number(count) + " bytes"; }

}  // namespace

// The page box must exist and have its form layout before the switch runs, because every Build*
// helper adds its row to m_pageControls->layout().
TFormatSettingsDialog::TFormatSettingsDialog(SettingsPage page, const TIOParams& params,
                                             const imageops::TImageBuffer& preview, QWidget* parent)
    : QDialog(parent), m_page(page), m_params(params), m_preview(preview) {
    setObjectName("FormatSettingsDialog");
    setWindowTitle("Parameters preview");

    m_sourceView = PreviewView(this, "SourceView");
    m_resultView = PreviewView(this, "ResultView");
    m_originalSize = new QLabel(this);
    m_originalSize->setObjectName("OriginalSize");
    m_compressedSizeLabel = new QLabel(this);
    m_compressedSizeLabel->setObjectName("CompressedSize");
    m_compressedSizeLabel->setWordWrap(true);
    auto* views = new QHBoxLayout;
    views->addWidget(Framed(this, "Source:", m_sourceView));
    views->addWidget(Framed(this, "Result:", m_resultView));
    auto* sizes = new QFormLayout;
    sizes->addRow("Original size:", m_originalSize);
    sizes->addRow("Compressed size:", m_compressedSizeLabel);

    auto* pageBox = new QGroupBox(InfoOf(page).caption, this);
    pageBox->setObjectName("SettingsPage");
    m_pageControls = pageBox;
    // The layout is owned by pageBox; the helpers reach it through m_pageControls->layout() and
    // cast it back to QFormLayout.
    new QFormLayout(pageBox);
    using C = Colours;
    switch (page) {
        case SettingsPage::fpJPEG:
            // The JPEG quality is passed unclamped, but the slider and spin box bound it to 0..100
            // in setValue anyway.
            BuildQualityPage("Quality:", params.JPEG_QUALITY, 100);
            break;
        case SettingsPage::fpBMP:
            // The stored enum value is used directly as the item index and is cast back in
            // Values(), so the items must stay in the enum's order.
            BuildCompressionBox({"UNCOMPRESSED", "RLE"}, static_cast<int>(params.BMP_COMPRESSION));
            // Each entry holds a caption, bits per sample and samples per pixel: "16M" is 8 × 3,
            // and "16M (32bit)" is 8 × 4.
            BuildColoursBox({C{"B/W", 1, 1}, C{"16", 4, 1}, C{"256", 8, 1}, C{"16M", 8, 3}, C{"16M (32bit)", 8, 4}});
            break;
        case SettingsPage::fpPNG:
            BuildColoursBox({C{"B/W", 1, 1}, C{"256", 8, 1}, C{"16M", 8, 3}});
            BuildQualityPage("Compression level:", std::clamp(params.PNG_COMPRESSION, 0, 9), 9);
            BuildFilterBox(params.PNG_FILTER);
            break;
        case SettingsPage::fpGIF:
            BuildColoursBox({C{"B/W", 1, 1}, C{"4", 2, 1}, C{"8", 3, 1}, C{"16", 4, 1}, C{"32", 5, 1}, C{"64", 6, 1},
                             C{"128", 7, 1}, C{"256", 8, 1}});
            break;
        case SettingsPage::fpTIFF:
            // CompressionChange and Values() read the index as TTiffCompression, so this list must
            // follow that enum's order.
            BuildCompressionBox(
                {"Uncompressed", "CCITT 1D", "G3 Fax 1D", "G3 Fax 2D", "G4 Fax", "LZW", "JPEG", "PackBits", "ZIP"},
                static_cast<int>(params.TIFF_COMPRESSION));
            BuildColoursBox({C{"2", 1, 1}, C{"16", 4, 1}, C{"256", 8, 1}, C{"16777216", 8, 3}});
            break;
        case SettingsPage::fpPCX:
            BuildCompressionBox({"UNCOMPRESSED", "RLE"}, static_cast<int>(params.PCX_COMPRESSION));
            BuildColoursBox({C{"B/W", 1, 1}, C{"16", 4, 1}, C{"256", 8, 1}, C{"16M", 8, 3}});
            break;
        case SettingsPage::fpTGA:
            BuildColoursBox({C{"B/W", 1, 1}, C{"256", 8, 1}, C{"16M", 8, 3}});
            break;
        case SettingsPage::fpJ2000:
            // The rate is shown as an integer from 0 to 1000. For example, 0.25 becomes
            // lround(250.0) = 250, and Values() divides by 1000 to give 0.25 back.
            BuildQualityPage("Rate:", RateShown(params.J2000_RATE), 1000);
            break;
        case SettingsPage::fpWebP:
            BuildQualityPage("Quality:", std::clamp(params.WEBP_QUALITY, 0, 100), 100);
            BuildEffortBox("Method:", params.WEBP_METHOD, 0, 6);
            // BuildLosslessBox must come after BuildQualityPage, because its handler uses
            // m_trackBar and m_valueEdit without checking them for null.
            BuildLosslessBox(params.WEBP_LOSSLESS);
            break;
        case SettingsPage::fpAVIF:
            BuildQualityPage("Quality:", std::clamp(params.AVIF_QUALITY, 0, 100), 100);
            BuildEffortBox("Speed:", params.AVIF_SPEED, 0, 10);
            // The chroma box is built before the lossless box, so the immediate follow(lossless)
            // call already finds m_chroma and can disable it.
            BuildChromaBox(params.AVIF_CHROMA);
            BuildLosslessBox(params.AVIF_LOSSLESS);
            break;
        case SettingsPage::fpHEIC:
            BuildQualityPage("Quality:", std::clamp(params.HEIC_QUALITY, 0, 100), 100);
            BuildLosslessBox(params.HEIC_LOSSLESS);
            break;
        case SettingsPage::fpJXL:
            BuildQualityPage("Quality:", std::clamp(params.JXL_QUALITY, 0, 100), 100);
            BuildEffortBox("Effort:", params.JXL_EFFORT, 1, 9);
            BuildLosslessBox(params.JXL_LOSSLESS);
            break;
        case SettingsPage::None:
            break;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* root = new QVBoxLayout(this);
    root->addLayout(views);
    root->addLayout(sizes);
    root->addWidget(pageBox);
    root->addWidget(buttons);
    // The dialog is fixed at its laid-out size; an error text in the compressed-size label then
    // wraps instead of growing the window.
    setFixedSize(sizeHint());

    // Debounce: every control change restarts this timer, so a burst of changes closer than 200 ms
    // apart leads to a single encode.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(200);
    connect(&m_previewTimer, &QTimer::timeout, this, &TFormatSettingsDialog::UpdatePreview);
    m_sourceView->SetImage(m_preview);
    m_originalSize->setText(Bytes(OriginalSize()));
    // Called directly so the result is shown when the dialog opens, without waiting for the timer.
    UpdatePreview();
}

// The slider and spin box mirror each other through the two connections below. setValue emits
// nothing for an unchanged value, so the pair does not loop. Only the slider schedules the
// preview, which is enough because a spin box edit moves the slider.
void TFormatSettingsDialog::BuildQualityPage(const QString& caption, int value, int maximum) {
    m_trackBar = new QSlider(Qt::Horizontal, m_pageControls);
    m_trackBar->setObjectName("TrackBar");
    m_trackBar->setRange(0, maximum);
    // The page step is a tenth of the range and at least 1: a maximum of 100 gives 10, 1000 gives
    // 100, and 9 gives 1 because 9 / 10 is 0.
    m_trackBar->setPageStep(std::max(1, maximum / 10));
    m_trackBar->setValue(value);
    m_valueEdit = new QSpinBox(m_pageControls);
    m_valueEdit->setObjectName("ValueEdit");
    m_valueEdit->setRange(0, maximum);
    m_valueEdit->setValue(value);
    auto* row = new QHBoxLayout;
    row->addWidget(m_trackBar, 1);
    row->addWidget(m_valueEdit);
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow(caption, row);
    connect(m_trackBar, &QSlider::valueChanged, m_valueEdit, &QSpinBox::setValue);
    connect(m_valueEdit, &QSpinBox::valueChanged, m_trackBar, &QSlider::setValue);
    connect(m_trackBar, &QSlider::valueChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

void TFormatSettingsDialog::BuildCompressionBox(const QStringList& items, int index) {
    m_compression = new QComboBox(m_pageControls);
    m_compression->setObjectName("CompressionBox");
    m_compression->addItems(items);
    m_compression->setCurrentIndex(index);
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow("Compression:", m_compression);
    // activated fires only on a user's pick, so only user picks adjust the colours.
    // currentIndexChanged also fires for changes made by code.
    connect(m_compression, &QComboBox::activated, this, &TFormatSettingsDialog::CompressionChange);
    connect(m_compression, &QComboBox::currentIndexChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

void TFormatSettingsDialog::BuildFilterBox(TPngFilter filter) {
    m_filter = new QComboBox(m_pageControls);
    m_filter->setObjectName("FilterBox");
    // In the order of the stored values.
    m_filter->addItems({"None", "Sub", "Paeth", "Adaptive"});
    // The stored filter value is used as the index, matching the item order noted above.
    m_filter->setCurrentIndex(static_cast<int>(filter));
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow("Filter:", m_filter);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

void TFormatSettingsDialog::BuildEffortBox(const QString& caption, int value, int minimum, int maximum) {
    m_effort = new QSpinBox(m_pageControls);
    m_effort->setObjectName("EffortEdit");
    // The spin box clamps a record value outside the range. For example, a JPEG XL effort of 0
    // shows as 1, and Values() then writes 1.
    m_effort->setRange(minimum, maximum);
    m_effort->setValue(value);
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow(caption, m_effort);
    connect(m_effort, &QSpinBox::valueChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

void TFormatSettingsDialog::BuildChromaBox(TAvifChroma chroma) {
    m_chroma = new QComboBox(m_pageControls);
    m_chroma->setObjectName("ChromaBox");
    // In the order of the stored values.
    m_chroma->addItems({"4:2:0", "4:4:4"});
    m_chroma->setCurrentIndex(static_cast<int>(chroma));
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow("Chroma:", m_chroma);
    connect(m_chroma, &QComboBox::currentIndexChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

void TFormatSettingsDialog::BuildLosslessBox(bool lossless) {
    m_lossless = new QCheckBox("Lossless", m_pageControls);
    m_lossless->setObjectName("LosslessBox");
    m_lossless->setChecked(lossless);
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow(m_lossless);
    // Lossless has no quality to choose (nor AVIF a chroma: it keeps every sample).
    const auto follow = [this](bool checked) {
        m_trackBar->setEnabled(!checked);
        m_valueEdit->setEnabled(!checked);
        if (m_chroma) m_chroma->setEnabled(!checked);
    };
    // Applied once now, because toggled fires only on later changes.
    follow(lossless);
    connect(m_lossless, &QCheckBox::toggled, this, follow);
    connect(m_lossless, &QCheckBox::toggled, this, &TFormatSettingsDialog::SchedulePreview);
}

// Selects the entry whose bits per sample and samples per pixel both match the record.
void TFormatSettingsDialog::BuildColoursBox(std::vector<Colours> choices) {
    m_colourChoices = std::move(choices);
    m_colours = new QComboBox(m_pageControls);
    m_colours->setObjectName("ColoursBox");
    int current = -1;  // a depth this page does not offer shows no choice and is kept
    for (std::size_t i = 0; i < m_colourChoices.size(); ++i) {
        m_colours->addItem(m_colourChoices[i].caption);
        if (m_colourChoices[i].bitsPerSample == m_params.BITSPERSAMPLE &&
            m_colourChoices[i].samplesPerPixel == m_params.SAMPLESPERPIXEL)
            current = static_cast<int>(i);
    }
    // The GIF writer takes the bits per sample alone as its palette size (16M writes 256).
    if (current < 0 && m_page == SettingsPage::fpGIF)
        for (std::size_t i = 0; i < m_colourChoices.size(); ++i)
            if (m_colourChoices[i].bitsPerSample == std::clamp(m_params.BITSPERSAMPLE, 1, 8))
                current = static_cast<int>(i);
    // For example, a GIF record of 8 bits × 3 samples matches no entry, so the clamped 8 bits
    // select "256". Because m_coloursChosen stays false, Values() keeps 8 × 3 unless the user
    // changes the box.
    m_colours->setCurrentIndex(current);
    static_cast<QFormLayout*>(m_pageControls->layout())->addRow("Colors:", m_colours);
    // Connected after setCurrentIndex, so the initial selection does not count as a choice. A box
    // change made by CompressionChange does count.
    connect(m_colours, &QComboBox::currentIndexChanged, this, [this] { m_coloursChosen = true; });
    connect(m_colours, &QComboBox::currentIndexChanged, this, &TFormatSettingsDialog::SchedulePreview);
}

// Reached only through activated, so only a user's TIFF compression pick moves the colour box.
// That move sets m_coloursChosen and schedules a preview through the box's own connections.
void TFormatSettingsDialog::CompressionChange(int index) {
    if (m_page != SettingsPage::fpTIFF || !m_colours) return;
    // Fax codings hold bilevel images only; JPEG holds true colour.
    const auto compression = static_cast<TTiffCompression>(index);
    if (IsFax(compression))
        m_colours->setCurrentText("2");
    else if (compression == TTiffCompression::Jpeg)
        m_colours->setCurrentText("16777216");
}

// Starting from the stored record lets fields of other formats, and a depth the user never
// changed, pass through unchanged.
TIOParams TFormatSettingsDialog::Values() const {
    TIOParams params = m_params;
    // The depth is replaced only when a colour box exists, the user changed it, and it shows an
    // entry (index -1 means none).
    if (m_colours && m_coloursChosen && m_colours->currentIndex() >= 0) {
        const Colours& choice = m_colourChoices[static_cast<std::size_t>(m_colours->currentIndex())];
        params.BITSPERSAMPLE = choice.bitsPerSample;
        params.SAMPLESPERPIXEL = choice.samplesPerPixel;
    }
    // Pages without a compression box read 0, and only pages that have one use the value.
    const int compression = m_compression ? m_compression->currentIndex() : 0;
    switch (m_page) {
        case SettingsPage::fpJPEG:
            params.JPEG_QUALITY = m_trackBar->value();
            break;
        case SettingsPage::fpBMP:
            params.BMP_COMPRESSION = static_cast<TRunLength>(compression);
            break;
        case SettingsPage::fpPNG:
            params.PNG_COMPRESSION = m_trackBar->value();
            params.PNG_FILTER = static_cast<TPngFilter>(m_filter->currentIndex());
            break;
        case SettingsPage::fpTIFF:
            params.TIFF_COMPRESSION = static_cast<TTiffCompression>(compression);
            break;
        case SettingsPage::fpPCX:
            params.PCX_COMPRESSION = static_cast<TRunLength>(compression);
            break;
        case SettingsPage::fpJ2000:
            // For example, a slider at 250 gives 0.25.
            params.J2000_RATE = m_trackBar->value() / 1000.0;
            break;
        case SettingsPage::fpWebP:
            params.WEBP_QUALITY = m_trackBar->value();
            params.WEBP_METHOD = m_effort->value();
            params.WEBP_LOSSLESS = m_lossless->isChecked();
            break;
        case SettingsPage::fpAVIF:
            params.AVIF_QUALITY = m_trackBar->value();
            params.AVIF_SPEED = m_effort->value();
            params.AVIF_CHROMA = static_cast<TAvifChroma>(m_chroma->currentIndex());
            params.AVIF_LOSSLESS = m_lossless->isChecked();
            break;
        case SettingsPage::fpHEIC:
            params.HEIC_QUALITY = m_trackBar->value();
            params.HEIC_LOSSLESS = m_lossless->isChecked();
            break;
        case SettingsPage::fpJXL:
            params.JXL_QUALITY = m_trackBar->value();
            params.JXL_EFFORT = m_effort->value();
            params.JXL_LOSSLESS = m_lossless->isChecked();
            break;
        case SettingsPage::None:
        // GIF and TGA offer only the colour box, which was already applied above.
        case SettingsPage::fpGIF:
        case SettingsPage::fpTGA:
            break;
    }
    return params;
}

// Row length times rows. For example, 100 rows of 300 bytes give 30000, and an empty buffer gives
// 0.
std::int64_t TFormatSettingsDialog::OriginalSize() const {
    return m_preview.Empty() ? 0 : static_cast<std::int64_t>(m_preview.RowLength()) * m_preview.Height();
}

// Stopping the timer keeps a pending scheduled run from repeating a direct call. Resetting the
// size to -1 lets the catch tell a writer failure (still -1) from a reader failure (size set).
void TFormatSettingsDialog::UpdatePreview() {
    m_previewTimer.stop();
    m_compressedSize = -1;
    if (m_preview.Empty()) {
        m_resultView->SetImage({});
        m_compressedSizeLabel->setText(Bytes(0));
        return;
    }
    // The writer is looked up by a file name built from the page's extension, for example
    // "preview.jpg" for JPEG.
    const codecs::FormatEntry* format = codecs::FindFormat(std::string("preview.") + InfoOf(m_page).extension);
    // The wait cursor is restored below both after success and after a caught std::exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const codecs::Bytes encoded = format->writer(m_preview, Values(), {});
        m_compressedSize = static_cast<std::int64_t>(encoded.size());
        m_compressedSizeLabel->setText(Bytes(m_compressedSize));
        // The shown image is the written bytes decoded again, so it shows what the settings do to
        // the picture.
        m_resultView->SetImage(format->reader(encoded, {}).image);
    } catch (const std::exception& error) {
        // The writer refused these settings for this image: say why instead of a size.
        if (m_compressedSize < 0) m_compressedSizeLabel->setText(QString::fromStdString(error.what()));
        // When only the read-back fails, the label keeps the size and just the result view is
        // blanked.
        m_resultView->SetImage({});
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace output
