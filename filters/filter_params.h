#pragma once

#include <string>
#include <string_view>

namespace filters {

// How the resize step sizes a picture (resizeMode).
inline constexpr int kResizeWidthHeight = 0;   // by resizeWidth and resizeHeight
inline constexpr int kResizeLongestSide = 1;   // the longer side to resizeSide, the other in proportion
inline constexpr int kResizeShortestSide = 2;  // the shorter side to resizeSide

// The program-wide parameters of the filters with a settings dialog (the effect filters keep
// theirs in the effect parameter record, the watermark in its own settings). Fields carry the
// names of their preset keys. Initial values are those before any preset has been read.
struct FilterParams {
    int cropNumber1 = 0;   // left margin, pixels or percent of the width (by cropPixels)
    int cropNumber2 = 0;   // top margin
    int cropNumber3 = 0;   // right margin
    int cropNumber4 = 0;   // bottom margin
    int cropPixels = 0;    // 0: margins in pixels; any other value: in percent
    int resizeWidth = -1;  // pixels; -1 = "Auto" (follows from the height and the aspect ratio)
    int resizeHeight = -1;
    int resample = 0;    // 0..6: None, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell
    int brightness = 0;  // -100..100
    int contrast = 0;    // -100..100
    int blur = 0;        // tenths of a pixel radius, 0..100
    int rotate = 0;      // degrees, -180..180
    int Hue1 = 0;        // hue change, -100..100
    int Hue2 = 0;        // saturation change
    int Hue3 = 0;        // lightness change
    int Color1 = 0;      // red offset, -100..100
    int Color2 = 0;      // green offset
    int Color3 = 0;      // blue offset
    int Gamma = 10;      // tenths, 1..100 (10 = gamma 1.0)
    bool Gamma1 = true;  // gamma acts on red
    bool Gamma2 = true;  // on green
    bool Gamma3 = true;  // on blue
    int Sharpen1 = 0;    // intensity, 0..50
    int Sharpen2 = 0;    // neighbourhood, 0..10

    // Resizing by one side, and leaving pictures already at or below the size; any other mode
    // resizes by width and height.
    int resizeMode = kResizeWidthHeight;
    int resizeSide = 0;  // pixels, for the longest or shortest side
    bool resizeNoEnlarge = false;

    bool operator==(const FilterParams&) const = default;
};

// One preset key with the field it stores: an integer field, or a flag written "1"/"0".
struct ParamField {
    std::string_view key;
    int FilterParams::*number = nullptr;
    bool FilterParams::*flag = nullptr;
};

// The keys in the order a new preset file receives them. The last three came later: a preset
// without them reads 0, which resizes by width and height and may enlarge, as before.
inline constexpr ParamField kParamFields[] = {
    {"cropNumber1", &FilterParams::cropNumber1},
    {"cropNumber2", &FilterParams::cropNumber2},
    {"cropNumber3", &FilterParams::cropNumber3},
    {"cropNumber4", &FilterParams::cropNumber4},
    {"cropPixels", &FilterParams::cropPixels},
    {"resizeWidth", &FilterParams::resizeWidth},
    {"resizeHeight", &FilterParams::resizeHeight},
    {"resample", &FilterParams::resample},
    {"brightness", &FilterParams::brightness},
    {"contrast", &FilterParams::contrast},
    {"blur", &FilterParams::blur},
    {"rotate", &FilterParams::rotate},
    {"Hue1", &FilterParams::Hue1},
    {"Hue2", &FilterParams::Hue2},
    {"Hue3", &FilterParams::Hue3},
    {"Color1", &FilterParams::Color1},
    {"Color2", &FilterParams::Color2},
    {"Color3", &FilterParams::Color3},
    {"Gamma", &FilterParams::Gamma},
    {"Gamma1", nullptr, &FilterParams::Gamma1},
    {"Gamma2", nullptr, &FilterParams::Gamma2},
    {"Gamma3", nullptr, &FilterParams::Gamma3},
    {"Sharpen1", &FilterParams::Sharpen1},
    {"Sharpen2", &FilterParams::Sharpen2},
    {"resizeMode", &FilterParams::resizeMode},
    {"resizeSide", &FilterParams::resizeSide},
    {"resizeNoEnlarge", nullptr, &FilterParams::resizeNoEnlarge},
};

// The field's value as preset text: decimal, or "1"/"0" for a flag.
std::string ParamText(const FilterParams& params, const ParamField& field);
// Sets the field from preset text: a decimal integer, any non-zero value making a flag true.
// Throws base::ConvertError when the text is not a whole number.
void SetParamFromText(FilterParams& params, const ParamField& field, const std::string& text);

}  // namespace filters
