#include "filters/ui/effect_preview_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/ui/prompt.h"
#include "filters/ui/colour_swatch.h"
#include "filters/ui/fft_magnitude_view.h"
#include "imageops/colour.h"
#include "imageops/colour_math.h"
#include "imageops/effects_distort.h"
#include "imageops/geometry.h"
#include "imageops/image_view.h"
#include "imageops/kernel_file.h"
#include "imageops/pixel_convert.h"
#include "preview/ui/image_view_widget.h"

namespace filters {
namespace {

using imageops::TImageBuffer;
using imageops::TRGB;

// The reduced copy the preview works on fits this box.
constexpr int kPreviewSide = 480;
constexpr int kCoordinateMax = 32767;
const base::FileDialogRequest kLoadKernel{"Load filter", "Filter (*.flt)", "flt"};
const base::FileDialogRequest kSaveKernel{"Save filter", "Filter (*.flt)", "flt"};

std::uint8_t& Component(TRGB& colour, int channel) {
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}

// The refraction field shows LENS_REF as the whole number k with LENS_REF = k / 10 + 1; the
// product is nudged so 1.7 shows as 7 and not 6.
int RefractionField(double refraction) {
    const double k = refraction * 10 - 10;
    const double nearest = std::round(k);
    const double field = std::abs(k - nearest) < 1e-9 ? nearest : std::trunc(k);
    return static_cast<int>(std::clamp(field, 0.0, static_cast<double>(kCoordinateMax)));
}

// The bars of one channel (0 red, 1 green, 2 blue, 3 grey) of the source picture.
class HistogramView final : public QWidget {
public:
    HistogramView(const TImageBuffer& image, QWidget* parent) : QWidget(parent) {
        setMinimumSize(128, 60);
        for (auto& counts : m_counts) counts.fill(0);
        for (int y = 0; y < image.Height(); ++y) {
            const TRGB* row = image.RgbLine(y);
            for (int x = 0; x < image.Width(); ++x) {
                ++m_counts[0][row[x].r];
                ++m_counts[1][row[x].g];
                ++m_counts[2][row[x].b];
                ++m_counts[3][imageops::RGBToGray(row[x])];
            }
        }
    }
    void SetChannel(int channel) {
        m_channel = std::clamp(channel, 0, 3);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const auto& counts = m_counts[static_cast<std::size_t>(m_channel)];
        const int largest = std::max(1, *std::max_element(counts.begin(), counts.end()));
        static const QColor kBars[4] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkGray};
        painter.setPen(kBars[m_channel]);
        for (int i = 0; i < 256; ++i) {
            const int x = i * width() / 256;
            const int bar =
                static_cast<int>(static_cast<long long>(counts[static_cast<std::size_t>(i)]) * height() / largest);
            painter.drawLine(x, height() - 1, x, height() - 1 - bar);
        }
    }

private:
    std::array<std::array<int, 256>, 4> m_counts;
    int m_channel = 0;
};

TImageBuffer ReducedCopy(const TImageBuffer& image, double& scale) {
    TImageBuffer copy = image;
    if (copy.Empty()) {
        scale = 1;
        return copy;
    }
    scale = std::min(1.0, static_cast<double>(kPreviewSide) / std::max(copy.Width(), copy.Height()));
    if (scale < 1) {
        const int width = std::max(1, static_cast<int>(std::lround(copy.Width() * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(copy.Height() * scale)));
        imageops::Resample(copy, width, height, imageops::TResampleFilter::rfTriangle);
    }
    if (copy.PixelFormat() != imageops::TPixelFormat::pf24RGB)
        imageops::ConvertPixelFormat(copy, imageops::TPixelFormat::pf24RGB);
    return copy;
}

// A distance in image pixels on the reduced copy; a non-zero one stays at least 1 so the
// effect does not vanish from the preview.
int Scaled(int value, double scale) {
    if (value == 0) return 0;
    const long long scaled = std::llround(value * scale);
    return static_cast<int>(std::clamp<long long>(scaled == 0 ? (value > 0 ? 1 : -1) : scaled, -kCoordinateMax * 4LL,
                                                  kCoordinateMax * 4LL));
}

}  // namespace

EffectPreviewDialog::EffectPreviewDialog(const TImageBuffer& image, imageops::TEffectParams& params, EffectPage page,
                                         QWidget* parent)
    : QDialog(parent), m_page(page), m_values(params), m_imageWidth(image.Width()), m_imageHeight(image.Height()) {
    setObjectName("PreviewsForm");
    setWindowTitle("Previews");
    setSizeGripEnabled(true);
    m_source = ReducedCopy(image, m_scale);
    m_openedSource = m_source;

    // The light and the lens start in the middle of the picture, reaching half its larger
    // side, while their automatic flag is on; the flag itself stays on.
    const int half = std::max(m_imageWidth, m_imageHeight) / 2;
    if (page == EffectPage::BumpMap && m_values.bumpMapAuto) {
        m_values.bumpMapLeft = m_imageWidth / 2;
        m_values.bumpMapTop = m_imageHeight / 2;
        m_values.bumpMapWidth = m_values.bumpMapHeight = half;
    }
    if (page == EffectPage::Lens && m_values.lensAuto) {
        m_values.lensLeft = m_imageWidth / 2;
        m_values.lensTop = m_imageHeight / 2;
        m_values.lensWidth = m_values.lensHeight = half;
    }
    m_opened = m_values;

    auto* sourceLabel = new QLabel("Source:", this);
    auto* resultLabel = new QLabel("Result:", this);
    m_sourceView = new preview::ImageViewWidget(this);
    m_sourceView->setObjectName("SourceView");
    m_resultView = new preview::ImageViewWidget(this);
    m_resultView->setObjectName("ResultView");
    auto* views = new QGridLayout;
    views->addWidget(sourceLabel, 0, 0);
    views->addWidget(resultLabel, 0, 1);
    views->addWidget(m_sourceView, 1, 0);
    views->addWidget(m_resultView, 1, 1);
    views->setRowStretch(1, 1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl1");
    QWidget* pageWidget = BuildPage();
    m_pages->addTab(pageWidget, pageWidget->objectName());

    m_lockPreview = new QCheckBox("Lock Preview", this);
    m_lockPreview->setObjectName("LockPreview");
    m_lockPreview->setChecked(true);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* previewButton = button("PreviewButton", "&Preview");
    QPushButton* toSource = button("ResultToSourceButton", "<<");
    QPushButton* reset = button("ResetButton", "Reset");
    QPushButton* ok = button("OkButton", "OK");
    QPushButton* cancel = button("CancelButton", "Cancel");
    toSource->setToolTip("The result becomes the new source");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lockPreview);
    buttons->addWidget(previewButton);
    buttons->addWidget(toSource);
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* root = new QVBoxLayout(this);
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    root->addLayout(views, 1);
    root->addWidget(m_pages);
    root->addLayout(buttons);

    connect(previewButton, &QPushButton::clicked, this, &EffectPreviewDialog::Preview);
    connect(toSource, &QPushButton::clicked, this, [this] {
        m_source = m_resultView->Image();
        m_sourceView->SetImage(m_source);
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_source = m_openedSource;
        m_sourceView->SetImage(m_source);
        ShowParams(m_opened);
        Preview();
    });
    connect(m_lockPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (on) Preview();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_sourceView->SetImage(m_source);
    ShowParams(m_values);
    Preview();

    const double dpi = logicalDpiX() / 96.0;
    resize(static_cast<int>(536 * dpi), static_cast<int>(421 * dpi));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

EffectPreviewDialog::~EffectPreviewDialog() = default;

void EffectPreviewDialog::AddPlacementFields(QWidget* group, QGridLayout* grid,
                                             const std::array<const char*, 4>& names) {
    // Two fields a row, so the page leaves the views most of the window.
    const char* captions[4] = {"Left:", "Top:", "Width:", "Height:"};
    for (int i = 0; i < 4; ++i) {
        m_place[i] = Spin(group, names[static_cast<std::size_t>(i)], 0, kCoordinateMax, 10);
        grid->addWidget(new QLabel(captions[i], group), i / 2, (i % 2) * 2);
        grid->addWidget(m_place[i], i / 2, (i % 2) * 2 + 1);
    }
}

QSpinBox* EffectPreviewDialog::Spin(QWidget* parent, const char* name, int minimum, int maximum, int step) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    connect(spin, &QSpinBox::valueChanged, this, &EffectPreviewDialog::Changed);
    return spin;
}

QWidget* EffectPreviewDialog::BuildPage() {
    switch (m_page) {
        case EffectPage::UserFilter:
            return BuildUserFilterPage();
        case EffectPage::Equalize:
            return BuildEqualizePage();
        case EffectPage::BumpMap:
            return BuildBumpMapPage();
        case EffectPage::Lens:
            return BuildLensPage();
        case EffectPage::Wave:
            return BuildWavePage();
        case EffectPage::Morph:
            return BuildMorphPage();
        case EffectPage::FFT:
            return BuildFftPage();
    }
    return new QWidget(this);
}

QWidget* EffectPreviewDialog::BuildUserFilterPage() {
    auto* page = new QWidget;
    page->setObjectName("User filter");
    auto* grid = new QGridLayout;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QByteArray name = QStringLiteral("Kernel%1%2").arg(r).arg(c).toLatin1();
            m_kernel[r][c] = Spin(page, name.constData(), -100, 100);
            grid->addWidget(m_kernel[r][c], r, c);
        }
    m_divisor = Spin(page, "Divisor", -100, 100);
    auto* divisorRow = new QHBoxLayout;
    divisorRow->addWidget(new QLabel("Divisor:", page));
    divisorRow->addWidget(m_divisor);
    auto* load = new QPushButton("&Load", page);
    load->setObjectName("LoadKernelButton");
    auto* save = new QPushButton("&Save", page);
    save->setObjectName("SaveKernelButton");
    for (QPushButton* b : {load, save}) b->setAutoDefault(false);
    auto* files = new QHBoxLayout;
    files->addWidget(load);
    files->addWidget(save);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(divisorRow);
    left->addLayout(files);

    auto* presets = new QGroupBox(" Presets", page);
    auto* list = new QListWidget(presets);
    list->setObjectName("PresetKernels");
    for (const imageops::TPresetKernel& preset : imageops::kPresetKernels)
        list->addItem(QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size())));
    auto* presetLayout = new QVBoxLayout(presets);
    presetLayout->addWidget(list);
    auto* row = new QHBoxLayout(page);
    row->addLayout(left);
    row->addWidget(presets, 1);

    connect(list, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(imageops::kPresetKernels.size())) return;
        m_values.userFilter = imageops::kPresetKernels[static_cast<std::size_t>(index)].kernel;
        ShowParams(m_values);
        Changed();
    });
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = base::CurrentPrompter().OpenFile(this, kLoadKernel);
        if (path.isEmpty()) return;
        try {
            // A file with another header leaves the kernel as it is.
            if (!imageops::LoadKernelFile(path.toStdString(), m_values.userFilter)) return;
        } catch (const std::exception& error) {
            base::ShowException(this, QString::fromStdString(error.what()));
            return;
        }
        ShowParams(m_values);
        Changed();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = base::CurrentPrompter().SaveFile(this, kSaveKernel);
        if (path.isEmpty()) return;
        try {
            imageops::SaveKernelFile(path.toStdString(), m_values.userFilter);
        } catch (const std::exception& error) {
            base::ShowException(this, QString::fromStdString(error.what()));
        }
    });
    return page;
}

QWidget* EffectPreviewDialog::BuildEqualizePage() {
    auto* page = new QWidget;
    page->setObjectName("Equalization");
    auto* histogram = new HistogramView(m_source, page);
    histogram->setObjectName("Histogram");
    m_channel = new QComboBox(page);
    m_channel->setObjectName("Channel");
    m_channel->addItems({"Red", "Green", "Blue", "Gray"});
    m_thresholdDown = Spin(page, "ThresholdDown", 0, 255);
    m_thresholdUp = Spin(page, "ThresholdUp", 0, 255);
    m_eqDown = Spin(page, "EqualizationDown", 0, 255);
    m_eqUp = Spin(page, "EqualizationUp", 0, 255);
    auto* equalize = new QPushButton("Equalize", page);
    equalize->setObjectName("EqualizeButton");
    equalize->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow("Channel:", m_channel);
    const auto range = [page](QSpinBox* low, QSpinBox* high) {
        auto* row = new QHBoxLayout;
        row->addWidget(low);
        row->addWidget(new QLabel("-", page));
        row->addWidget(high);
        return row;
    };
    form->addRow("Threshold", range(m_thresholdDown, m_thresholdUp));
    form->addRow("Equalization", range(m_eqDown, m_eqUp));
    form->addRow(equalize);
    auto* row = new QHBoxLayout(page);
    row->addWidget(histogram, 1);
    row->addLayout(form);
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this, histogram](int channel) {
        histogram->SetChannel(channel);
        ShowEqualizeChannel();
    });
    connect(equalize, &QPushButton::clicked, this, &EffectPreviewDialog::Preview);
    return page;
}

QWidget* EffectPreviewDialog::BuildBumpMapPage() {
    auto* page = new QWidget;
    page->setObjectName("Bump map");
    auto* light = new QGroupBox(" Light ", page);
    auto* form = new QGridLayout(light);
    AddPlacementFields(light, form, {"BumpLeft", "BumpTop", "BumpWidth", "BumpHeight"});
    m_lightColour = new ColourSwatch(light);
    m_lightColour->setObjectName("LightColour");
    form->addWidget(new QLabel("Color:", light), 2, 0);
    form->addWidget(m_lightColour, 2, 1);
    m_sourceQuantity = Spin(page, "SourceQuantity", 0, 100, 10);
    auto* quantity = new QFormLayout;
    quantity->addRow("Source image quantity (%):", m_sourceQuantity);
    auto* row = new QHBoxLayout(page);
    row->addWidget(light);
    row->addLayout(quantity);
    connect(m_lightColour, &ColourSwatch::Clicked, this, [this] {
        const std::optional<QColor> chosen = base::CurrentPrompter().ChooseColour(this, m_lightColour->Shown());
        if (!chosen) return;
        m_lightColour->SetColour(imageops::RGBToColor(chosen->red(), chosen->green(), chosen->blue()));
        Changed();
    });
    return page;
}

QWidget* EffectPreviewDialog::BuildLensPage() {
    auto* page = new QWidget;
    page->setObjectName("Lens");
    auto* lens = new QGroupBox(" Lens ", page);
    auto* form = new QGridLayout(lens);
    AddPlacementFields(lens, form, {"LensLeft", "LensTop", "LensWidth", "LensHeight"});
    m_refraction = Spin(lens, "Refraction", 0, kCoordinateMax);
    m_refraction->setToolTip("Refraction index = value / 10 + 1");
    form->addWidget(new QLabel("Refraction:", lens), 2, 0);
    form->addWidget(m_refraction, 2, 1);
    auto* row = new QHBoxLayout(page);
    row->addWidget(lens);
    row->addStretch();
    return page;
}

QWidget* EffectPreviewDialog::BuildWavePage() {
    auto* page = new QWidget;
    page->setObjectName("Wave");
    auto* wave = new QGroupBox(" Wave ", page);
    auto* form = new QGridLayout(wave);
    m_amplitude = Spin(wave, "Amplitude", 0, kCoordinateMax);
    m_wavelength = Spin(wave, "WaveLength", 0, kCoordinateMax);
    m_phase = Spin(wave, "Phase", 0, 359);
    m_reflective = new QCheckBox("Reflective", wave);
    m_reflective->setObjectName("Reflective");
    form->addWidget(new QLabel("Amplitude:", wave), 0, 0);
    form->addWidget(m_amplitude, 0, 1);
    form->addWidget(new QLabel("Wave length:", wave), 0, 2);
    form->addWidget(m_wavelength, 0, 3);
    form->addWidget(new QLabel("Phase:", wave), 1, 0);
    form->addWidget(m_phase, 1, 1);
    form->addWidget(m_reflective, 1, 2, 1, 2);
    connect(m_reflective, &QCheckBox::toggled, this, &EffectPreviewDialog::Changed);
    auto* row = new QHBoxLayout(page);
    row->addWidget(wave);
    row->addStretch();
    return page;
}

QWidget* EffectPreviewDialog::BuildMorphPage() {
    auto* page = new QWidget;
    page->setObjectName("Morph filters");
    m_morphFilter = new QComboBox(page);
    m_morphFilter->setObjectName("MorphFilter");
    m_morphFilter->addItems({"Maximum", "Minimum", "Opening", "Closing"});
    m_windowSize = Spin(page, "WindowSize", 1, 64);
    auto* form = new QFormLayout(page);
    form->addRow("Filter:", m_morphFilter);
    form->addRow("Window size:", m_windowSize);
    form->addRow(new QLabel("Kept with the filter settings; the filter chain leaves the picture as it is.", page));
    connect(m_morphFilter, &QComboBox::currentIndexChanged, this, &EffectPreviewDialog::Changed);
    return page;
}

QWidget* EffectPreviewDialog::BuildFftPage() {
    auto* page = new QWidget;
    page->setObjectName("FFT");
    auto* group = new QGroupBox(" Frequency domain image ", page);
    m_spectrum = new SpectrumView(group);
    m_spectrum->setObjectName("FrequencyView");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_spectrum);
    auto* clear = new QPushButton("Clear", page);
    clear->setObjectName("ClearSelectionButton");
    auto* reset = new QPushButton("Reset", page);
    reset->setObjectName("ResetSelectionButton");
    for (QPushButton* b : {clear, reset}) b->setAutoDefault(false);
    m_grayScale = new QCheckBox("Gray scale", page);
    m_grayScale->setObjectName("GrayScale");
    auto* side = new QVBoxLayout;
    side->addWidget(clear);
    side->addWidget(reset);
    side->addWidget(m_grayScale);
    side->addWidget(new QLabel("Kept with the filter settings;\nthe filter chain leaves the picture as it is.", page));
    side->addStretch();
    auto* row = new QHBoxLayout(page);
    row->addWidget(group);
    row->addLayout(side, 1);
    connect(m_spectrum, &SpectrumView::SelectionChanged, this, &EffectPreviewDialog::Changed);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_spectrum->SetSelection(-1, -1, -1, -1);
        Changed();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_spectrum->SetSelection(m_opened.FftLeft(), m_opened.FftTop(), m_opened.FftRight(), m_opened.FftBottom());
        Changed();
    });
    connect(m_grayScale, &QCheckBox::toggled, this, [this](bool gray) {
        m_spectrum->SetSpectrum(Spectrum(m_source, gray));
        Changed();
    });
    return page;
}

void EffectPreviewDialog::ShowParams(const imageops::TEffectParams& params) {
    m_showing = true;
    m_values = params;
    switch (m_page) {
        case EffectPage::UserFilter:
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m_kernel[r][c]->setValue(
                        params.userFilter.values[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            m_divisor->setValue(params.userFilter.divisor);
            break;
        case EffectPage::Equalize:
            ShowEqualizeChannel();
            break;
        case EffectPage::BumpMap: {
            const int place[4] = {params.bumpMapLeft, params.bumpMapTop, params.bumpMapWidth, params.bumpMapHeight};
            for (int i = 0; i < 4; ++i) m_place[i]->setValue(place[i]);
            m_lightColour->SetColour(
                imageops::RGBToColor(params.bumpMapCol.r, params.bumpMapCol.g, params.bumpMapCol.b));
            m_sourceQuantity->setValue(params.bumpMapSrc);
            break;
        }
        case EffectPage::Lens: {
            const int place[4] = {params.lensLeft, params.lensTop, params.lensWidth, params.lensHeight};
            for (int i = 0; i < 4; ++i) m_place[i]->setValue(place[i]);
            m_refraction->setValue(RefractionField(params.lensRef));
            break;
        }
        case EffectPage::Wave:
            m_amplitude->setValue(params.waveAmplitude);
            m_wavelength->setValue(params.waveWavelength);
            m_phase->setValue(params.wavePhase);
            m_reflective->setChecked(params.waveReflect);
            break;
        case EffectPage::Morph:
            m_morphFilter->setCurrentIndex(std::clamp(params.morphFilter, 0, 3));
            m_windowSize->setValue(params.morphWinSize);
            break;
        case EffectPage::FFT:
            m_grayScale->setChecked(params.fftGrayscale);
            m_spectrum->SetSpectrum(Spectrum(m_source, params.fftGrayscale));
            m_spectrum->SetSelection(params.FftLeft(), params.FftTop(), params.FftRight(), params.FftBottom());
            break;
    }
    m_showing = false;
}

void EffectPreviewDialog::ShowEqualizeChannel() {
    const bool showing = m_showing;
    m_showing = true;
    // Grey shows the red values; editing it sets all three channels.
    const int channel = std::min(m_channel->currentIndex(), 2);
    m_thresholdDown->setValue(Component(m_values.equalizationThresholdDown, channel));
    m_thresholdUp->setValue(Component(m_values.equalizationThresholdUp, channel));
    m_eqDown->setValue(Component(m_values.equalizationEqDown, channel));
    m_eqUp->setValue(Component(m_values.equalizationEqUp, channel));
    m_showing = showing;
}

void EffectPreviewDialog::StoreEqualizeChannel() {
    const int selected = m_channel->currentIndex();
    for (int channel = 0; channel < 3; ++channel) {
        if (selected != 3 && selected != channel) continue;
        Component(m_values.equalizationThresholdDown, channel) = static_cast<std::uint8_t>(m_thresholdDown->value());
        Component(m_values.equalizationThresholdUp, channel) = static_cast<std::uint8_t>(m_thresholdUp->value());
        Component(m_values.equalizationEqDown, channel) = static_cast<std::uint8_t>(m_eqDown->value());
        Component(m_values.equalizationEqUp, channel) = static_cast<std::uint8_t>(m_eqUp->value());
    }
}

void EffectPreviewDialog::Changed() {
    if (m_showing) return;
    if (m_page == EffectPage::Equalize) StoreEqualizeChannel();
    WriteBack(m_values);
    if (m_lockPreview->isChecked()) Preview();
}

void EffectPreviewDialog::WriteBack(imageops::TEffectParams& params) const {
    switch (m_page) {
        case EffectPage::UserFilter:
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    params.userFilter.values[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                        m_kernel[r][c]->value();
            params.userFilter.divisor = m_divisor->value();
            break;
        case EffectPage::Equalize: {
            params.equalizationThresholdDown = m_values.equalizationThresholdDown;
            params.equalizationThresholdUp = m_values.equalizationThresholdUp;
            params.equalizationEqDown = m_values.equalizationEqDown;
            params.equalizationEqUp = m_values.equalizationEqUp;
            break;
        }
        case EffectPage::BumpMap: {
            params.bumpMapLeft = m_place[0]->value();
            params.bumpMapTop = m_place[1]->value();
            params.bumpMapWidth = m_place[2]->value();
            params.bumpMapHeight = m_place[3]->value();
            params.bumpMapCol = imageops::ColorToRGB(m_lightColour->Colour());
            params.bumpMapSrc = m_sourceQuantity->value();
            break;
        }
        case EffectPage::Lens:
            params.lensLeft = m_place[0]->value();
            params.lensTop = m_place[1]->value();
            params.lensWidth = m_place[2]->value();
            params.lensHeight = m_place[3]->value();
            params.lensRef = m_refraction->value() / 10.0 + 1;
            break;
        case EffectPage::Wave:
            params.waveAmplitude = m_amplitude->value();
            params.waveWavelength = m_wavelength->value();
            params.wavePhase = m_phase->value();
            params.waveReflect = m_reflective->isChecked();
            break;
        case EffectPage::Morph:
            params.morphFilter = m_morphFilter->currentIndex();
            params.morphWinSize = m_windowSize->value();
            break;
        case EffectPage::FFT: {
            const QRect s = m_spectrum->Selection();
            const bool none = s.isNull();
            const int bounds[4] = {none ? -1 : s.left(), none ? -1 : s.top(), none ? -1 : s.right(),
                                   none ? -1 : s.bottom()};
            // Setting the bounds empties the saved selection data: only do it when they moved.
            if (bounds[0] != params.FftLeft() || bounds[1] != params.FftTop() || bounds[2] != params.FftRight() ||
                bounds[3] != params.FftBottom())
                params.SetFftBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
            params.fftGrayscale = m_grayScale->isChecked();
            break;
        }
    }
}

void EffectPreviewDialog::ApplyTo(TImageBuffer& image, double s) const {
    const imageops::TEffectParams& v = m_values;
    switch (m_page) {
        case EffectPage::UserFilter:
            imageops::ApplyFilter(image, v.userFilter);
            break;
        case EffectPage::Equalize:
            imageops::AutoEqualize(image);
            break;
        case EffectPage::BumpMap:
            imageops::BumpMapping(image, Scaled(v.bumpMapLeft, s), Scaled(v.bumpMapTop, s), Scaled(v.bumpMapWidth, s),
                                  Scaled(v.bumpMapHeight, s), v.bumpMapSrc, v.bumpMapCol);
            break;
        case EffectPage::Lens:
            imageops::Lens(image, Scaled(v.lensLeft, s), Scaled(v.lensTop, s), Scaled(v.lensWidth, s),
                           Scaled(v.lensHeight, s), v.lensRef);
            break;
        case EffectPage::Wave:
            imageops::Wave(image, Scaled(v.waveAmplitude, s), Scaled(v.waveWavelength, s), v.wavePhase, v.waveReflect);
            break;
        case EffectPage::Morph:
        case EffectPage::FFT:
            break;  // the chain applies nothing for these
    }
}

void EffectPreviewDialog::Preview() {
    TImageBuffer result = m_source;
    if (!result.Empty()) ApplyTo(result, m_scale);
    m_resultView->SetImage(result);
}

const TImageBuffer& EffectPreviewDialog::Result() const { return m_resultView->Image(); }

bool ShowPreviews(imageops::TImageView& view, EffectPage page, QWidget* parent) {
    imageops::TEffectParams& params = view.Proc().EffectParams;
    EffectPreviewDialog dialog(view.Bitmap(), params, page, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.WriteBack(params);
    return true;
}

}  // namespace filters
