/*
 * Builds the effect page for the sine-wave distortion: a group holding three spin boxes and a
 * check box whose values move between the page and an effect parameter record. ShowControls copies
 * the record's wave fields into the controls, WriteBack copies the controls back out, and ApplyTo
 * runs imageops::Wave on a buffer. In ApplyTo the amplitude and wavelength pass through Scaled
 * with the factor the caller gives, while phase and the reflect flag go through unchanged.
 * MakeWavePage is the file's only exported entry point and returns the page behind its
 * EffectPageWidget base.
 */
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "filters/ui/effect_pages.h"
#include "imageops/effects_distort.h"

namespace filters {
namespace {

// Rows shifted along a sine wave.
class WavePage final : public EffectPageWidget {
public:
    explicit WavePage(const EffectPageContext& context) : EffectPageWidget(context, "Wave") {
        auto* wave = new QGroupBox(" Wave ", this);
        auto* form = new QGridLayout(wave);
        // Amplitude and wavelength share the kCoordinateMax ceiling, and zero is allowed for both.
        m_amplitude = Spin(wave, "Amplitude", 0, kCoordinateMax);
        m_wavelength = Spin(wave, "WaveLength", 0, kCoordinateMax);
        // Phase is kept as whole degrees, limited to 0..359, unlike the two lengths.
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
        // A toggle of the reflect box reports through Edited, so the page's change handling also
        // covers the flag.
        connect(m_reflective, &QCheckBox::toggled, this, &WavePage::Edited);
        auto* row = new QHBoxLayout(this);
        row->addWidget(wave);
        row->addStretch();
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        params.waveAmplitude = m_amplitude->value();
        params.waveWavelength = m_wavelength->value();
        params.wavePhase = m_phase->value();
        params.waveReflect = m_reflective->isChecked();
    }

    void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams& v, double s) const override {
        // Only the two lengths are scaled by s, so a preview on a reduced copy keeps the wave in
        // proportion to the picture; phase and reflect do not depend on image size.
        imageops::Wave(image, Scaled(v.waveAmplitude, s), Scaled(v.waveWavelength, s), v.wavePhase, v.waveReflect);
    }

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        m_amplitude->setValue(values.waveAmplitude);
        m_wavelength->setValue(values.waveWavelength);
        m_phase->setValue(values.wavePhase);
        m_reflective->setChecked(values.waveReflect);
    }

    QSpinBox* m_amplitude = nullptr;
    QSpinBox* m_wavelength = nullptr;
    QSpinBox* m_phase = nullptr;
    QCheckBox* m_reflective = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeWavePage(const EffectPageContext& context) {
    return std::make_unique<WavePage>(context);
}

}  // namespace filters
