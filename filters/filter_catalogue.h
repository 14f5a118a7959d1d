#pragma once

#include <optional>
#include <string_view>

namespace filters {

// The filters the chain understands. A filter-list entry is one of them only when its caption
// equals the catalogue name exactly, letter case included; any other caption is listed and
// can be ticked but does nothing.
enum class FilterKind {
    Watermark,
    Mirror,
    Flip,
    TurnLeft,
    TurnRight,
    Rotate,
    Gray,
    Negative,
    EdgeDetect,
    ClearRedEyes,
    Crop,
    Resize,
    Brightness,
    Contrast,
    ColorBalance,
    HueSaturation,
    Gamma,
    Blur,
    Sharpen,
    Equalize,
    BumpMap,
    Lens,
    Wave,
    Morph,
    FFT,
    UserFilter,
    Edges,
    Emboss,
    HightPass1,
    HightPass2,
    HightPass3,
    LowPass1,
    LowPass2,
};

struct CatalogueEntry {
    std::string_view name;  // a trailing "*" marks a filter with a settings dialog
    FilterKind kind;
};

// In the order the chain applier tests the names.
inline constexpr CatalogueEntry kFilterCatalogue[] = {
    {"Watermark*", FilterKind::Watermark},
    {"Mirror", FilterKind::Mirror},
    {"Flip", FilterKind::Flip},
    {"Turn Left", FilterKind::TurnLeft},
    {"Turn Right", FilterKind::TurnRight},
    {"Rotate*", FilterKind::Rotate},
    {"Gray", FilterKind::Gray},
    {"Negative", FilterKind::Negative},
    {"EdgeDetect", FilterKind::EdgeDetect},
    {"Clear Red Eyes", FilterKind::ClearRedEyes},
    {"Crop*", FilterKind::Crop},
    {"Resize*", FilterKind::Resize},
    {"Brightness*", FilterKind::Brightness},
    {"Contrast*", FilterKind::Contrast},
    {"Color Balance*", FilterKind::ColorBalance},
    {"Hue/Saturation*", FilterKind::HueSaturation},
    {"Gamma*", FilterKind::Gamma},
    {"Blur*", FilterKind::Blur},
    {"Sharpen*", FilterKind::Sharpen},
    {"Equalize*", FilterKind::Equalize},
    {"BumpMap*", FilterKind::BumpMap},
    {"Lens*", FilterKind::Lens},
    {"Wave*", FilterKind::Wave},
    {"Morph*", FilterKind::Morph},
    {"FFT*", FilterKind::FFT},
    {"User Filter*", FilterKind::UserFilter},
    {"Edges", FilterKind::Edges},
    {"Emboss", FilterKind::Emboss},
    {"Hight Pass1", FilterKind::HightPass1},
    {"Hight Pass2", FilterKind::HightPass2},
    {"Hight Pass3", FilterKind::HightPass3},
    {"Low Pass1", FilterKind::LowPass1},
    {"Low Pass2", FilterKind::LowPass2},
};

// The filter a caption names, compared exactly and case-sensitively; none for any other caption.
std::optional<FilterKind> FindFilter(std::string_view caption);

// Shown by the Settings command for a caption without the trailing "*".
inline constexpr std::string_view kNoSettingsMessage = "The filter not have settings.";

// True when Settings on this caption shows kNoSettingsMessage. A caption ending in "*" that
// names no filter shows nothing.
bool SaysNoSettings(std::string_view caption);

}  // namespace filters
