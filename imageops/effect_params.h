#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "imageops/convolution.h"
#include "imageops/pixel_types.h"

namespace imageops {

// The values of the effect filters and of the effect-preview pages, known by upper-case
// property names (given beside each field). Stored as the binary ".filter" record of a preset:
// the fields below in this order, little-endian, no padding (32-bit integers, 3-byte colours
// b, g, r, 1-byte booleans, 8-byte doubles), then the FFT selection as a 32-bit length and
// its bytes. A record of defaults is 211 bytes.
class TEffectParams {
public:
    TEffectParams() { SetDefaultParams(); }
    void SetDefaultParams();

    std::int32_t contrastContrast;             // CONTRAST_CONTRAST
    std::int32_t contrastBrightness;           // CONTRAST_BRIGHTNESS
    std::int32_t hsvH, hsvS, hsvV;             // HSV_H, HSV_S, HSV_V
    std::int32_t hslH, hslS, hslL;             // HSL_H, HSL_S, HSL_L
    std::int32_t rgbR, rgbG, rgbB;             // RGB_R, RGB_G, RGB_B
    TConvKernel userFilter;                    // USERFILTER_VALUESrc (r, c = 0..2), USERFILTER_DIVISOR
    TRGB equalizationThresholdDown;            // EQUALIZATION_THRESHOLDDOWN
    TRGB equalizationThresholdUp;              // EQUALIZATION_THRESHOLDUP
    TRGB equalizationEqDown;                   // EQUALIZATION_EQDOWN
    TRGB equalizationEqUp;                     // EQUALIZATION_EQUP
    std::int32_t bumpMapLeft, bumpMapTop;      // BUMPMAP_LEFT, BUMPMAP_TOP: light position, pixels
    std::int32_t bumpMapWidth, bumpMapHeight;  // BUMPMAP_WIDTH, BUMPMAP_HEIGHT: light reach
    TRGB bumpMapCol;                           // BUMPMAP_COL: light colour
    std::int32_t bumpMapSrc;                   // BUMPMAP_SRC: percentage of the source kept
    bool bumpMapAuto;                          // BUMPMAP_AUTO: the dialog places the light
    std::int32_t lensLeft, lensTop;            // LENS_LEFT, LENS_TOP: lens centre, pixels
    std::int32_t lensWidth, lensHeight;        // LENS_WIDTH, LENS_HEIGHT
    double lensRef;                            // LENS_REF: refraction index
    bool lensAuto;                             // LENS_AUTO
    std::int32_t waveAmplitude;                // WAVE_AMPLITUDE
    std::int32_t waveWavelength;               // WAVE_WAVELENGTH
    std::int32_t wavePhase;                    // WAVE_PHASE, degrees
    bool waveReflect;                          // WAVE_REFLECT
    std::int32_t morphFilter;                  // MORPH_FILTER: 0 Maximum, 1 Minimum, 2 Opening, 3 Closing
    std::int32_t morphWinSize;                 // MORPH_WINSIZE
    double rotateAngle;                        // ROTATE_ANGLE
    double gammaCorrectionValue;               // GAMMACORRECTION_VALUE
    std::int32_t sharpenSharpen;               // SHARPEN_SHARPEN
    std::int32_t sharpenSize;                  // SHARPEN_SIZE
    bool fftGrayscale;                         // FFT_GRAYSCALE

    // The FFT page's selection (FFT_LEFT, FFT_TOP, FFT_RIGHT, FFT_BOTTOM; -1 = none) and its
    // saved data. Setting a bound empties the data, which belongs to the old selection.
    std::int32_t FftLeft() const { return m_fftLeft; }
    std::int32_t FftTop() const { return m_fftTop; }
    std::int32_t FftRight() const { return m_fftRight; }
    std::int32_t FftBottom() const { return m_fftBottom; }
    void SetFftBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    const std::string& FftSelection() const { return m_fftSelection; }
    void SetFftSelection(std::string data) { m_fftSelection = std::move(data); }

    // The field's value as text: integers and colours (as a TColor) in decimal, booleans "1"
    // or "0", doubles in the shortest form. An unknown name gives "INVALID PROPERTY".
    std::string GetProperty(const std::string& name) const;
    // Unknown names are ignored; text that does not convert throws base::ConvertError.
    void SetProperty(const std::string& name, const std::string& value);

    void SaveToStream(std::ostream& out) const;
    // Fills the fields in order as far as the bytes go; the rest keep their values (a field cut
    // in the middle keeps its remaining old bytes). A stored FFT selection length below 1
    // reads no data; a length beyond the end reads the bytes that are there.
    void LoadFromStream(std::istream& in);
    // Throws base::FileError "Cannot create file %s".
    void SaveToFile(const std::filesystem::path& path) const;
    // Throws base::FileError "Cannot open file %s: <why>"; the record is then unchanged.
    void LoadFromFile(const std::filesystem::path& path);

    friend bool operator==(const TEffectParams&, const TEffectParams&) = default;

private:
    template <typename Params, typename Visitor>
    friend void VisitFields(Params& params, Visitor&& visit);

    std::int32_t m_fftLeft, m_fftTop, m_fftRight, m_fftBottom;
    std::string m_fftSelection;
};

}  // namespace imageops
