/*
 * Holds the choice of morphological filter and its window size, four filters in a combo box and a
 * window of 1 to 64, written into the record by index. ApplyTo does nothing, so the preview leaves
 * the picture as it is.
 */
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "filters/ui/effect_pages.h"

namespace filters {
namespace {

// A morphological filter and its window, kept with the filter settings; the preview shows the
// picture as it is, as the chain leaves it.
class MorphPage final : public EffectPageWidget {
public:
    explicit MorphPage(const EffectPageContext& context) : EffectPageWidget(context, "Morph filters") {
        m_morphFilter = new QComboBox(this);
        m_morphFilter->setObjectName("MorphFilter");
        m_morphFilter->addItems({"Maximum", "Minimum", "Opening", "Closing"});
        m_windowSize = Spin(this, "WindowSize", 1, 64);
        auto* form = new QFormLayout(this);
        form->addRow("Filter:", m_morphFilter);
        form->addRow("Window size:", m_windowSize);
        form->addRow(new QLabel("Kept with the filter settings; the filter chain leaves the picture as it is.", this));
        // The combo box is not made by Spin, so its changes are connected to Edited here;
        // MorphPage does not override Edited, so the inherited suppression applies.
        connect(m_morphFilter, &QComboBox::currentIndexChanged, this, &MorphPage::Edited);
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        params.morphFilter = m_morphFilter->currentIndex();
        params.morphWinSize = m_windowSize->value();
    }

    void ApplyTo(imageops::TImageBuffer&, const imageops::TEffectParams&, double) const override {}

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        // A stored filter outside 0..3 shows as the nearest item: a record holding 7 shows Closing
        // (3), which WriteBack would then store.
        m_morphFilter->setCurrentIndex(std::clamp(values.morphFilter, 0, 3));
        // The spin box clamps window sizes outside 1..64 to that range.
        m_windowSize->setValue(values.morphWinSize);
    }

    QComboBox* m_morphFilter = nullptr;
    QSpinBox* m_windowSize = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeMorphPage(const EffectPageContext& context) {
    return std::make_unique<MorphPage>(context);
}

}  // namespace filters
