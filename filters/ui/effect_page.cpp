/*
 * Builds the effect pages by kind and gives them the behaviour they share: showing record values
 * without reporting edits, spin boxes wired to the edit path, the two-row placement grid and the
 * scaling of distances for the reduced preview. ShowValues raises a flag while ShowControls runs,
 * and Edited emits Changed only when that flag is down, so values the page loads itself never
 * count as user edits.
 */
#include "filters/ui/effect_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "filters/ui/effect_pages.h"

namespace filters {

// Each enumerator returns from its own case; only a value outside the enumeration reaches the
// throw below.
std::unique_ptr<EffectPageWidget> EffectPageWidget::Make(EffectPage kind, const EffectPageContext& context) {
    switch (kind) {
        case EffectPage::UserFilter:
            return MakeUserFilterPage(context);
        case EffectPage::Equalize:
            return MakeEqualizePage(context);
        case EffectPage::BumpMap:
            return MakeBumpMapPage(context);
        case EffectPage::Lens:
            return MakeLensPage(context);
        case EffectPage::Wave:
            return MakeWavePage(context);
        case EffectPage::Morph:
            return MakeMorphPage(context);
        case EffectPage::FFT:
            return MakeFftPage(context);
    }
    throw std::invalid_argument("no effect page of this kind");
}

EffectPageWidget::EffectPageWidget(const EffectPageContext& context, const char* title) : m_context(context) {
    setObjectName(title);
}

void EffectPageWidget::Open(imageops::TEffectParams&, int, int) const {}

// The earlier flag is restored rather than cleared, so a ShowValues nested inside another does not
// end the outer one's suppression early.
void EffectPageWidget::ShowValues() {
    const bool showing = m_showing;
    m_showing = true;
    ShowControls(m_context.values);
    m_showing = showing;
}

void EffectPageWidget::Edited() {
    if (!m_showing) emit Changed();
}

// The range is set before the connection is made, so any clamping of the initial value raises no
// edit.
QSpinBox* EffectPageWidget::Spin(QWidget* parent, const char* name, int minimum, int maximum, int step) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    connect(spin, &QSpinBox::valueChanged, this, &EffectPageWidget::Edited);
    return spin;
}

// Field i goes to row i / 2, its caption in column (i % 2) * 2 and the field one column right:
// Left and Top on row 0, Width and Height on row 1, leaving row 2 to the caller.
std::array<QSpinBox*, 4> EffectPageWidget::PlacementFields(QWidget* group, QGridLayout* grid,
                                                           const std::array<const char*, 4>& names) {
    // Two fields a row, so the page leaves the views most of the window.
    const char* captions[4] = {"Left:", "Top:", "Width:", "Height:"};
    std::array<QSpinBox*, 4> fields{};
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        fields[at] = Spin(group, names[at], 0, kCoordinateMax, 10);
        grid->addWidget(new QLabel(captions[i], group), i / 2, (i % 2) * 2);
        grid->addWidget(fields[at], i / 2, (i % 2) * 2 + 1);
    }
    return fields;
}

// Zero stays zero, a result that rounds to zero keeps the sign of its input as 1 or -1, and all
// results are held to ±4 × kCoordinateMax. Example: 3 at scale 0.1 rounds to 0 and becomes 1, -3
// becomes -1, and 500 at 0.25 gives 125.
int Scaled(int value, double scale) {
    if (value == 0) return 0;
    const long long scaled = std::llround(value * scale);
    return static_cast<int>(std::clamp<long long>(scaled == 0 ? (value > 0 ? 1 : -1) : scaled, -kCoordinateMax * 4LL,
                                                  kCoordinateMax * 4LL));
}

}  // namespace filters
