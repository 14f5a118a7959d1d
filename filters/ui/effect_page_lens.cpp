#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "filters/ui/effect_pages.h"
#include "imageops/effects_distort.h"

namespace filters {
namespace {

// The record keeps the refraction index in tenths above 1 (k / 10 + 1, k a whole number);
// the field shows the index itself. The product is nudged so 1.7 reads as 1.7 and not 1.6.
int RefractionTenths(double refraction) {
    const double k = refraction * 10 - 10;
    const double nearest = std::round(k);
    const double field = std::abs(k - nearest) < 1e-9 ? nearest : std::trunc(k);
    return static_cast<int>(std::clamp(field, 0.0, static_cast<double>(kCoordinateMax)));
}

// A lens of a refraction index laid on the picture at a place.
class LensPage final : public EffectPageWidget {
public:
    explicit LensPage(const EffectPageContext& context) : EffectPageWidget(context, "Lens") {
        auto* lens = new QGroupBox(" Lens ", this);
        auto* form = new QGridLayout(lens);
        m_place = PlacementFields(lens, form, {"LensLeft", "LensTop", "LensWidth", "LensHeight"});
        m_refraction = new QDoubleSpinBox(lens);
        m_refraction->setObjectName("Refraction");
        m_refraction->setDecimals(1);
        m_refraction->setSingleStep(0.1);
        m_refraction->setRange(1, kCoordinateMax / 10.0 + 1);
        m_refraction->setToolTip("Refraction index (1 leaves the picture as it is)");
        connect(m_refraction, &QDoubleSpinBox::valueChanged, this, &LensPage::Edited);
        form->addWidget(new QLabel("Refraction:", lens), 2, 0);
        form->addWidget(m_refraction, 2, 1);
        auto* row = new QHBoxLayout(this);
        row->addWidget(lens);
        row->addStretch();
    }

    // While the automatic flag is on, the lens starts in the middle of the picture, reaching
    // half its larger side; the flag itself stays on.
    void Open(imageops::TEffectParams& values, int imageWidth, int imageHeight) const override {
        if (!values.lensAuto) return;
        values.lensLeft = imageWidth / 2;
        values.lensTop = imageHeight / 2;
        values.lensWidth = values.lensHeight = std::max(imageWidth, imageHeight) / 2;
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        params.lensLeft = m_place[0]->value();
        params.lensTop = m_place[1]->value();
        params.lensWidth = m_place[2]->value();
        params.lensHeight = m_place[3]->value();
        // Computed as the tenths always were, so an unchanged field stores the same double.
        params.lensRef = static_cast<double>(std::lround((m_refraction->value() - 1) * 10)) / 10.0 + 1;
    }

    void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams& v, double s) const override {
        imageops::Lens(image, Scaled(v.lensLeft, s), Scaled(v.lensTop, s), Scaled(v.lensWidth, s),
                       Scaled(v.lensHeight, s), v.lensRef);
    }

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        const int place[4] = {values.lensLeft, values.lensTop, values.lensWidth, values.lensHeight};
        for (std::size_t i = 0; i < 4; ++i) m_place[i]->setValue(place[i]);
        m_refraction->setValue(RefractionTenths(values.lensRef) / 10.0 + 1);
    }

    std::array<QSpinBox*, 4> m_place{};
    QDoubleSpinBox* m_refraction = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeLensPage(const EffectPageContext& context) {
    return std::make_unique<LensPage>(context);
}

}  // namespace filters
