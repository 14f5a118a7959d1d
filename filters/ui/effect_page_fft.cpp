/*
 * Shows the magnitude image of the source's frequency domain and lets the user select a rectangle
 * on it, with buttons to clear the selection or return it to the bounds the dialog opened with,
 * and a grey-scale switch that rebuilds the magnitude image. The selection and the switch are
 * written into the record, but ApplyTo does nothing, so the preview stays the source picture.
 */
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "filters/ui/effect_pages.h"
#include "filters/ui/fft_magnitude_view.h"

namespace filters {
namespace {

// A rectangle chosen on the picture's frequency-domain image, kept with the filter settings;
// the preview shows the picture as it is, as the chain leaves it.
class FftPage final : public EffectPageWidget {
public:
    explicit FftPage(const EffectPageContext& context) : EffectPageWidget(context, "FFT") {
        auto* group = new QGroupBox(" Frequency domain image ", this);
        m_magnitudes = new MagnitudeView(group);
        m_magnitudes->setObjectName("FrequencyView");
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(m_magnitudes);
        auto* clear = new QPushButton("Clear", this);
        clear->setObjectName("ClearSelectionButton");
        auto* reset = new QPushButton("Reset", this);
        reset->setObjectName("ResetSelectionButton");
        for (QPushButton* b : {clear, reset}) b->setAutoDefault(false);
        m_grayScale = new QCheckBox("Gray scale", this);
        m_grayScale->setObjectName("GrayScale");
        auto* side = new QVBoxLayout;
        side->addWidget(clear);
        side->addWidget(reset);
        side->addWidget(m_grayScale);
        side->addWidget(
            new QLabel("Kept with the filter settings;\nthe filter chain leaves the picture as it is.", this));
        side->addStretch();
        auto* row = new QHBoxLayout(this);
        row->addWidget(group);
        row->addLayout(side, 1);
        connect(m_magnitudes, &MagnitudeView::SelectionChanged, this, &FftPage::Edited);
        connect(clear, &QPushButton::clicked, this, [this] {
            // -1 in all four bounds is the same form WriteBack stores for no selection.
            m_magnitudes->SetSelection(-1, -1, -1, -1);
            Edited();
        });
        connect(reset, &QPushButton::clicked, this, [this] {
            const imageops::TEffectParams& opened = m_context.opened;
            // Reset reads m_context.opened, the record as the dialog opened, not the values edited
            // since.
            m_magnitudes->SetSelection(opened.FftLeft(), opened.FftTop(), opened.FftRight(), opened.FftBottom());
            Edited();
        });
        // The magnitude image is rebuilt from the source in the chosen mode on every toggle,
        // including one caused by setChecked in ShowControls, where Edited then reports nothing.
        connect(m_grayScale, &QCheckBox::toggled, this, [this](bool gray) {
            m_magnitudes->SetMagnitudes(MagnitudeImage(m_context.source, gray));
            Edited();
        });
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        const QRect s = m_magnitudes->Selection();
        // A null rectangle stores -1 for all four bounds; otherwise the rectangle's inclusive
        // right and bottom edges are stored.
        const bool none = s.isNull();
        const int bounds[4] = {none ? -1 : s.left(), none ? -1 : s.top(), none ? -1 : s.right(),
                               none ? -1 : s.bottom()};
        // Setting the bounds empties the saved selection data: only do it when they moved.
        if (bounds[0] != params.FftLeft() || bounds[1] != params.FftTop() || bounds[2] != params.FftRight() ||
            bounds[3] != params.FftBottom())
            params.SetFftBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
        params.fftGrayscale = m_grayScale->isChecked();
    }

    void ApplyTo(imageops::TImageBuffer&, const imageops::TEffectParams&, double) const override {}

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        m_grayScale->setChecked(values.fftGrayscale);
        m_magnitudes->SetMagnitudes(MagnitudeImage(m_context.source, values.fftGrayscale));
        m_magnitudes->SetSelection(values.FftLeft(), values.FftTop(), values.FftRight(), values.FftBottom());
    }

    MagnitudeView* m_magnitudes = nullptr;
    QCheckBox* m_grayScale = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeFftPage(const EffectPageContext& context) {
    return std::make_unique<FftPage>(context);
}

}  // namespace filters
