/*
 * Holds the effect filters' parameters as a fixed binary record followed by a variable-length FFT
 * selection, and exposes each field under an upper-case property name. VisitFields is the one list
 * of fields in storage order: FixedBytes writes through it with Append, LoadFromStream parses
 * through it with Take, and GetProperty and SetProperty match names through it with ToText and
 * FromText. A field added there reaches all four, though kFixedSize and kFftBoundsOffset must then
 * be recomputed. SetFftBounds, SetProperty on a bound and a load that reaches the bounds each also
 * drop the selection data.
 */
#include "imageops/effect_params.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "base/atomic_write.h"
#include "base/ini_file.h"
#include "base/input_file.h"
#include "base/text_convert.h"
#include "imageops/colour_math.h"
#include "imageops/le_bytes.h"

namespace imageops {

// Every stored field in storage order with its property name.
template <typename Params, typename Visitor>
void VisitFields(Params& p, Visitor&& visit) {
    static constexpr const char* kUserFilter[3][3] = {
        {"USERFILTER_VALUES00", "USERFILTER_VALUES01", "USERFILTER_VALUES02"},
        {"USERFILTER_VALUES10", "USERFILTER_VALUES11", "USERFILTER_VALUES12"},
        {"USERFILTER_VALUES20", "USERFILTER_VALUES21", "USERFILTER_VALUES22"}};
    visit("CONTRAST_CONTRAST", p.contrastContrast);
    visit("CONTRAST_BRIGHTNESS", p.contrastBrightness);
    visit("HSV_H", p.hsvH);
    visit("HSV_S", p.hsvS);
    visit("HSV_V", p.hsvV);
    visit("HSL_H", p.hslH);
    visit("HSL_S", p.hslS);
    visit("HSL_L", p.hslL);
    visit("RGB_R", p.rgbR);
    visit("RGB_G", p.rgbG);
    visit("RGB_B", p.rgbB);
    // The kernel's nine values go row by row, values[0][0] first, then its divisor: 40 bytes.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) visit(kUserFilter[r][c], p.userFilter.values[r][c]);
    visit("USERFILTER_DIVISOR", p.userFilter.divisor);
    visit("EQUALIZATION_THRESHOLDDOWN", p.equalizationThresholdDown);
    visit("EQUALIZATION_THRESHOLDUP", p.equalizationThresholdUp);
    visit("EQUALIZATION_EQDOWN", p.equalizationEqDown);
    visit("EQUALIZATION_EQUP", p.equalizationEqUp);
    visit("BUMPMAP_LEFT", p.bumpMapLeft);
    visit("BUMPMAP_TOP", p.bumpMapTop);
    visit("BUMPMAP_WIDTH", p.bumpMapWidth);
    visit("BUMPMAP_HEIGHT", p.bumpMapHeight);
    visit("BUMPMAP_COL", p.bumpMapCol);
    visit("BUMPMAP_SRC", p.bumpMapSrc);
    visit("BUMPMAP_AUTO", p.bumpMapAuto);
    visit("LENS_LEFT", p.lensLeft);
    visit("LENS_TOP", p.lensTop);
    visit("LENS_WIDTH", p.lensWidth);
    visit("LENS_HEIGHT", p.lensHeight);
    visit("LENS_REF", p.lensRef);
    visit("LENS_AUTO", p.lensAuto);
    visit("WAVE_AMPLITUDE", p.waveAmplitude);
    visit("WAVE_WAVELENGTH", p.waveWavelength);
    visit("WAVE_PHASE", p.wavePhase);
    visit("WAVE_REFLECT", p.waveReflect);
    visit("MORPH_FILTER", p.morphFilter);
    visit("MORPH_WINSIZE", p.morphWinSize);
    visit("ROTATE_ANGLE", p.rotateAngle);
    visit("GAMMACORRECTION_VALUE", p.gammaCorrectionValue);
    visit("SHARPEN_SHARPEN", p.sharpenSharpen);
    visit("SHARPEN_SIZE", p.sharpenSize);
    visit("FFT_LEFT", p.m_fftLeft);
    visit("FFT_TOP", p.m_fftTop);
    visit("FFT_RIGHT", p.m_fftRight);
    visit("FFT_BOTTOM", p.m_fftBottom);
    visit("FFT_GRAYSCALE", p.fftGrayscale);
}

namespace {

// Byte count: 11 integers (44), the kernel (40), four colours (12), the bump-map fields (24), the
// lens fields (25), wave (13), morph (8), two doubles (16) and sharpen (8) reach 190; the four
// bounds and FFT_GRAYSCALE add 17.
constexpr std::size_t kFixedSize = 207;  // every field before the FFT selection length
// Offset of FFT_LEFT; reading more than 190 bytes means the stored bounds at least partly replaced
// the old ones.
constexpr std::size_t kFftBoundsOffset = 190;
// Selection bytes are read 64 KiB at a time, so memory grows only with what the stream actually
// delivers.
constexpr std::size_t kSelectionChunk = 64 * 1024;

void Append(std::string& out, std::int32_t v) { PutInt32(out, v); }
void Append(std::string& out, bool v) { out.push_back(v ? 1 : 0); }
void Append(std::string& out, double v) { PutDouble(out, v); }
void Append(std::string& out, TRGB v) {
    out.push_back(static_cast<char>(v.b));
    out.push_back(static_cast<char>(v.g));
    out.push_back(static_cast<char>(v.r));
}

// Each Take consumes exactly the bytes its matching Append produces, keeping the cursor aligned
// field by field.
void Take(const unsigned char*& in, std::int32_t& v) {
    v = GetInt32(in);
    in += 4;
}
// Any non-zero byte reads as true, though Append writes only 0 or 1.
void Take(const unsigned char*& in, bool& v) { v = *in++ != 0; }
void Take(const unsigned char*& in, double& v) {
    v = GetDouble(in);
    in += 8;
}
void Take(const unsigned char*& in, TRGB& v) {
    v = {in[0], in[1], in[2]};
    in += 3;
}

std::string ToText(std::int32_t v) { return std::to_string(v); }
std::string ToText(bool v) { return v ? "1" : "0"; }
std::string ToText(double v) { return base::FloatToStr(v); }
std::string ToText(TRGB v) { return std::to_string(RGBToColor(v.r, v.g, v.b)); }

void FromText(const std::string& text, std::int32_t& v) { v = base::StrToInt(text); }
void FromText(const std::string& text, bool& v) { v = base::StrToInt(text) != 0; }
void FromText(const std::string& text, double& v) { v = base::StrToFloat(text); }
void FromText(const std::string& text, TRGB& v) { v = ColorToRGB(base::StrToInt(text)); }

// The byte goes through unsigned char because std::toupper is undefined for negative values other
// than EOF.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string FixedBytes(const TEffectParams& params) {
    std::string out;
    VisitFields(params, [&](const char*, const auto& field) { Append(out, field); });
    return out;
}

}  // namespace

// The default user kernel is the identity: centre weight 1, divisor 0, which the filter counts as
// 1.
void TEffectParams::SetDefaultParams() {
    contrastContrast = contrastBrightness = 0;
    hsvH = hsvS = hsvV = 0;
    hslH = hslS = hslL = 0;
    rgbR = rgbG = rgbB = 0;
    userFilter = TConvKernel{};
    userFilter.values[1][1] = 1;
    equalizationThresholdDown = equalizationEqDown = TRGB{0, 0, 0};
    equalizationThresholdUp = equalizationEqUp = TRGB{255, 255, 255};
    bumpMapLeft = bumpMapTop = 0;
    bumpMapWidth = bumpMapHeight = 150;
    bumpMapCol = TRGB{255, 255, 255};
    bumpMapSrc = 0;
    bumpMapAuto = true;
    lensLeft = lensTop = 0;
    lensWidth = lensHeight = 150;
    lensRef = 1.7;
    lensAuto = true;
    waveAmplitude = 10;
    waveWavelength = 10;
    wavePhase = 0;
    waveReflect = false;
    morphFilter = 0;
    morphWinSize = 1;
    rotateAngle = 0.0;
    gammaCorrectionValue = 1.0;
    sharpenSharpen = 1;
    sharpenSize = 4;
    m_fftLeft = m_fftTop = m_fftRight = m_fftBottom = -1;
    fftGrayscale = true;
    m_fftSelection.clear();
}

void TEffectParams::SetFftBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    m_fftLeft = left;
    m_fftTop = top;
    m_fftRight = right;
    m_fftBottom = bottom;
    m_fftSelection.clear();
}

std::string TEffectParams::GetProperty(const std::string& name) const {
    const std::string key = Upper(name);
    // Every field is compared with the upper-cased key, so names match in any case and an unknown
    // one leaves this text.
    std::string text = "INVALID PROPERTY";
    VisitFields(*this, [&](const char* field, const auto& value) {
        if (key == field) text = ToText(value);
    });
    return text;
}

void TEffectParams::SetProperty(const std::string& name, const std::string& value) {
    const std::string key = Upper(name);
    VisitFields(*this, [&](const char* field, auto& target) {
        if (key == field) FromText(value, target);
    });
    // FromText writes the bound field directly rather than through SetFftBounds, so the selection
    // is dropped here; if the conversion throws, this line is not reached and the selection stays.
    if (key == "FFT_LEFT" || key == "FFT_TOP" || key == "FFT_RIGHT" || key == "FFT_BOTTOM") m_fftSelection.clear();
}

void TEffectParams::SaveToStream(std::ostream& out) const {
    std::string bytes = FixedBytes(*this);
    // The length field is 32-bit signed, so at most INT32_MAX selection bytes are written and the
    // stored length always matches them.
    const std::size_t length = std::min<std::size_t>(
        m_fftSelection.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    PutInt32(bytes, static_cast<std::int32_t>(length));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.write(m_fftSelection.data(), static_cast<std::streamsize>(length));
}

void TEffectParams::LoadFromStream(std::istream& in) {
    // Start from the current bytes so that whatever the stream lacks keeps its old value.
    std::string bytes = FixedBytes(*this);
    // Example: a 100-byte stream overwrites the fields through BUMPMAP_LEFT, which ends at byte
    // 100; the parse below then reassigns every later field its own old bytes.
    in.read(bytes.data(), static_cast<std::streamsize>(kFixedSize));
    const auto got = static_cast<std::size_t>(in.gcount());
    const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    VisitFields(*this, [&](const char*, auto& field) { Take(cursor, field); });
    // The stored selection belongs to the stored bounds.
    if (got > kFftBoundsOffset) m_fftSelection.clear();
    // A short record has no length field, so the selection is left as the bound check above made
    // it.
    if (got < kFixedSize) return;

    unsigned char size[4];
    in.read(reinterpret_cast<char*>(size), 4);
    // A missing or cut length leaves the selection empty, since a full fixed part already cleared
    // it.
    if (in.gcount() < 4) return;
    const std::int32_t length = GetInt32(size);
    if (length < 1) return;
    // Read in chunks: the length field alone must not decide how much memory is taken.
    std::string data;
    // Example: length 200000 with 70000 bytes present reads 65536, then gets 4464 of the next
    // 65536, trims to the 70000 that arrived and stops, so no zero-filled bytes remain.
    while (data.size() < static_cast<std::size_t>(length)) {
        const std::size_t chunk = std::min(kSelectionChunk, static_cast<std::size_t>(length) - data.size());
        const std::size_t old = data.size();
        data.resize(old + chunk);
        in.read(data.data() + old, static_cast<std::streamsize>(chunk));
        data.resize(old + static_cast<std::size_t>(in.gcount()));
        if (data.size() < old + chunk) break;
    }
    m_fftSelection = std::move(data);
}

void TEffectParams::SaveToFile(const std::filesystem::path& path) const {
    std::ostringstream out;
    SaveToStream(out);
    // The whole record is built in memory first and handed over in one call; a false result
    // becomes the FileError.
    if (!base::WriteFileAtomically(path, out.str())) throw base::FileError("Cannot create file " + path.string());
}

void TEffectParams::LoadFromFile(const std::filesystem::path& path) {
    std::string file;
    // The file is read whole, up to base::kSettingsFileLimit, before the record is touched, which
    // is why a read failure leaves it unchanged.
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, file, base::kSettingsFileLimit))
        throw base::FileError("Cannot open file " + path.string() + ": " + failure->reason);
    std::istringstream in(file);
    LoadFromStream(in);
}

}  // namespace imageops
