#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "imageops/effect_params.h"
#include "imageops/image_buffer.h"

class QGridLayout;
class QSpinBox;

namespace filters {

// The pages the effect filters of the filter list open.
enum class EffectPage { UserFilter, Equalize, BumpMap, Lens, Wave, Morph, FFT };

// What a page shares with the dialog that shows it.
struct EffectPageContext {
    imageops::TEffectParams& values;        // the page's values, kept in record form
    const imageops::TEffectParams& opened;  // the record as the dialog opened: what "Reset" goes back to
    const imageops::TImageBuffer& source;   // the reduced copy the preview starts from
};

// One page of the "Previews" dialog: it builds its controls, shows the values of the context's
// record, writes them back into a record and applies its effect to a picture. Changed reports
// an edit by the user; showing values reports none.
class EffectPageWidget : public QWidget {
    Q_OBJECT
public:
    // The page of a kind, with its controls; its object name is its tab's title.
    static std::unique_ptr<EffectPageWidget> Make(EffectPage kind, const EffectPageContext& context);

    // The record as the page opens on a picture of this size (before the dialog keeps it as
    // the record "Reset" goes back to).
    virtual void Open(imageops::TEffectParams& values, int imageWidth, int imageHeight) const;
    // The context's values into the controls.
    void ShowValues();
    // The values the page shows, into a record.
    virtual void WriteBack(imageops::TEffectParams& params) const = 0;
    // The effect with these values on a picture reduced by scale (reduced copy / image): the
    // distances the values give in image pixels are scaled to match.
    virtual void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams& values, double scale) const = 0;

signals:
    void Changed();
    void PreviewRequested();

protected:
    explicit EffectPageWidget(const EffectPageContext& context, const char* title);
    virtual void ShowControls(const imageops::TEffectParams& values) = 0;
    bool Showing() const { return m_showing; }
    // Connected to every control: reports the edit unless the page is showing values.
    virtual void Edited();
    // A spin box whose changes count as edits.
    QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum, int step = 1);
    // Left, top, width and height of the light or the lens, two fields a row.
    std::array<QSpinBox*, 4> PlacementFields(QWidget* group, QGridLayout* grid,
                                             const std::array<const char*, 4>& names);

    const EffectPageContext m_context;

private:
    bool m_showing = false;
};

// The fields' limit for positions, sizes and the other whole numbers of the pages.
inline constexpr int kCoordinateMax = 32767;

// A distance in image pixels on the reduced copy; a non-zero one stays at least 1 so the
// effect does not vanish from the preview.
int Scaled(int value, double scale);

}  // namespace filters
