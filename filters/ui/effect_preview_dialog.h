#pragma once

#include <QDialog>
#include <array>

#include "imageops/effect_params.h"
#include "imageops/image_buffer.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QSpinBox;
class QTabWidget;

namespace imageops {
class TImageView;
}
namespace preview {
class ImageViewWidget;
}

namespace filters {

class ColourSwatch;
class SpectrumView;

// The pages the effect filters of the filter list open.
enum class EffectPage { UserFilter, Equalize, BumpMap, Lens, Wave, Morph, FFT };

// "Previews": one effect page initialised from an effect parameter record, with a "Source:"
// and a "Result:" view. The preview works on a copy of the image reduced to the views' scale,
// with positions and sizes scaled to match, so it stays quick on large pictures. OK writes
// the page's values back into the record; Cancel leaves the record as it was.
class EffectPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    EffectPreviewDialog(const imageops::TImageBuffer& image, imageops::TEffectParams& params, EffectPage page,
                        QWidget* parent);
    ~EffectPreviewDialog() override;

    // The record values the page shows now, written into the record on OK.
    void WriteBack(imageops::TEffectParams& params) const;
    const imageops::TImageBuffer& Result() const;
    // Recomputes the result from the page (the "&Preview" button; automatic while "Lock
    // Preview" is checked).
    void Preview();

private:
    QWidget* BuildPage();
    QWidget* BuildUserFilterPage();
    QWidget* BuildEqualizePage();
    QWidget* BuildBumpMapPage();
    QWidget* BuildLensPage();
    QWidget* BuildWavePage();
    QWidget* BuildMorphPage();
    QWidget* BuildFftPage();
    // Page values from a record (also what "Reset" goes back to).
    void ShowParams(const imageops::TEffectParams& params);
    // Left, top, width and height of the light or the lens into m_place.
    void AddPlacementFields(QWidget* group, QGridLayout* grid, const std::array<const char*, 4>& names);
    // A spin box whose changes preview while the preview is locked.
    QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum, int step = 1);
    void Changed();
    void ApplyTo(imageops::TImageBuffer& image, double scale) const;
    void ShowEqualizeChannel();
    void StoreEqualizeChannel();

    EffectPage m_page;
    imageops::TEffectParams m_opened;  // the page as it opened: what "Reset" goes back to
    imageops::TEffectParams m_values;  // the page's values, kept in record form
    int m_imageWidth, m_imageHeight;
    double m_scale;                   // reduced copy / image
    imageops::TImageBuffer m_source;  // the reduced copy the preview starts from
    imageops::TImageBuffer m_openedSource;
    bool m_showing = false;  // ShowParams is writing the controls

    preview::ImageViewWidget* m_sourceView;
    preview::ImageViewWidget* m_resultView;
    QCheckBox* m_lockPreview;
    QTabWidget* m_pages;

    // User filter.
    QSpinBox* m_kernel[3][3] = {};
    QSpinBox* m_divisor = nullptr;
    // Equalization: one channel of the four colours at a time.
    QComboBox* m_channel = nullptr;
    QSpinBox* m_thresholdDown = nullptr;
    QSpinBox* m_thresholdUp = nullptr;
    QSpinBox* m_eqDown = nullptr;
    QSpinBox* m_eqUp = nullptr;
    // Bump map and lens: left, top, width, height.
    QSpinBox* m_place[4] = {};
    ColourSwatch* m_lightColour = nullptr;
    QSpinBox* m_sourceQuantity = nullptr;
    QSpinBox* m_refraction = nullptr;
    // Wave.
    QSpinBox* m_amplitude = nullptr;
    QSpinBox* m_wavelength = nullptr;
    QSpinBox* m_phase = nullptr;
    QCheckBox* m_reflective = nullptr;
    // Morph.
    QComboBox* m_morphFilter = nullptr;
    QSpinBox* m_windowSize = nullptr;
    // FFT.
    SpectrumView* m_spectrum = nullptr;
    QCheckBox* m_grayScale = nullptr;
};

// Opens the dialog on the view's image and its processor's effect record; true when it was
// closed with OK (the record then holds the page's values). The view's image is left as it
// is: the caller refreshes the view from its own source afterwards.
bool ShowPreviews(imageops::TImageView& view, EffectPage page, QWidget* parent);

}  // namespace filters
