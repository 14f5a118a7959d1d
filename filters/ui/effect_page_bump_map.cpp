/*
 * Defines the bump map page: a light placed by left, top, width and height with a colour, plus the
 * percentage of the source image mixed in. Open may centre the light from the picture size before
 * the dialog keeps the record, ShowControls fills the controls from a record and WriteBack reads
 * them back. ApplyTo runs BumpMapping with the four placement values scaled to the reduced
 * preview, while the percentage and colour pass through unchanged.
 */
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "base/ui/prompt.h"
#include "filters/ui/colour_swatch.h"
#include "filters/ui/effect_pages.h"
#include "imageops/colour_math.h"
#include "imageops/effects_distort.h"

namespace filters {
namespace {

// A light of a colour shining on the picture from a place, mixed with a part of the source.
class BumpMapPage final : public EffectPageWidget {
public:
    explicit BumpMapPage(const EffectPageContext& context) : EffectPageWidget(context, "Bump map") {
        auto* light = new QGroupBox(" Light ", this);
        auto* form = new QGridLayout(light);
        m_place = PlacementFields(light, form, {"BumpLeft", "BumpTop", "BumpWidth", "BumpHeight"});
        m_lightColour = new ColourSwatch(light);
        m_lightColour->setObjectName("LightColour");
        form->addWidget(new QLabel("Color:", light), 2, 0);
        form->addWidget(m_lightColour, 2, 1);
        m_sourceQuantity = Spin(this, "SourceQuantity", 0, 100, 10);
        auto* quantity = new QFormLayout;
        quantity->addRow("Source image quantity (%):", m_sourceQuantity);
        auto* row = new QHBoxLayout(this);
        row->addWidget(light);
        row->addLayout(quantity);
        // The swatch is only changed and the edit only reported when the prompt returns a colour;
        // an empty result leaves swatch and record as they were. The swatch is not a spin box, so
        // Edited is called here by hand.
        connect(m_lightColour, &ColourSwatch::Clicked, this, [this] {
            const std::optional<QColor> chosen = base::CurrentPrompter().ChooseColour(window(), m_lightColour->Shown());
            if (!chosen) return;
            m_lightColour->SetColour(imageops::RGBToColor(chosen->red(), chosen->green(), chosen->blue()));
            Edited();
        });
    }

    // While the automatic flag is on, the light starts in the middle of the picture, reaching
    // half its larger side; the flag itself stays on.
    void Open(imageops::TEffectParams& values, int imageWidth, int imageHeight) const override {
        // Example: an 800 × 600 picture gives left 400, top 300, and width and height both 300.
        if (!values.bumpMapAuto) return;
        values.bumpMapLeft = imageWidth / 2;
        values.bumpMapTop = imageHeight / 2;
        values.bumpMapWidth = values.bumpMapHeight = std::max(imageWidth, imageHeight) / 2;
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        params.bumpMapLeft = m_place[0]->value();
        params.bumpMapTop = m_place[1]->value();
        params.bumpMapWidth = m_place[2]->value();
        params.bumpMapHeight = m_place[3]->value();
        params.bumpMapCol = imageops::ColorToRGB(m_lightColour->Colour());
        params.bumpMapSrc = m_sourceQuantity->value();
    }

    // Example: at scale 0.25 a light at 400, 300 with size 300 is drawn at 100, 75 with size 75 on
    // the reduced copy.
    void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams& v, double s) const override {
        imageops::BumpMapping(image, Scaled(v.bumpMapLeft, s), Scaled(v.bumpMapTop, s), Scaled(v.bumpMapWidth, s),
                              Scaled(v.bumpMapHeight, s), v.bumpMapSrc, v.bumpMapCol);
    }

private:
    // The placement and quantity fields come from Spin, so each setValue here reaches Edited; run
    // through ShowValues, the flag keeps them from emitting Changed.
    void ShowControls(const imageops::TEffectParams& values) override {
        const int place[4] = {values.bumpMapLeft, values.bumpMapTop, values.bumpMapWidth, values.bumpMapHeight};
        for (std::size_t i = 0; i < 4; ++i) m_place[i]->setValue(place[i]);
        m_lightColour->SetColour(imageops::RGBToColor(values.bumpMapCol.r, values.bumpMapCol.g, values.bumpMapCol.b));
        m_sourceQuantity->setValue(values.bumpMapSrc);
    }

    std::array<QSpinBox*, 4> m_place{};
    ColourSwatch* m_lightColour = nullptr;
    QSpinBox* m_sourceQuantity = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeBumpMapPage(const EffectPageContext& context) {
    return std::make_unique<BumpMapPage>(context);
}

}  // namespace filters
