#pragma once

#include <array>
#include <string>
#include <string_view>

namespace output {

// The format settings page a catalogue row opens.
enum class SettingsPage {
    None,
    fpJPEG,
    fpBMP,
    fpPNG,
    fpGIF,
    fpTIFF,
    fpPCX,
    fpTGA,
    fpJ2000,
    fpWebP,
    fpAVIF,
    fpHEIC,
    fpJXL
};

// One row of the output format list, made from a literal "CODE - Description" (codes of three
// letters, and of four for the later formats).
struct FormatRow {
    std::string_view literal;
    SettingsPage page;

    constexpr std::string_view Code() const { return literal.substr(0, literal.find(" - ")); }
    constexpr std::string_view Description() const { return literal.substr(literal.find(" - ") + 3); }
    // The list's third column: "*" for a row with a settings page.
    constexpr std::string_view SettingsMark() const { return page == SettingsPage::None ? "" : "*"; }
};

// Row 0 keeps each source's own format and extension.
inline constexpr int kOriginalFormatRow = 0;

// Stored row numbers (Config.ini, presets, --format) keep their meaning: rows are appended.
inline constexpr std::array<FormatRow, 22> kFormatRows = {{
    {"--- - According to the Original Format", SettingsPage::None},
    {"JPG - JPEG Bitmap", SettingsPage::fpJPEG},
    {"BMP - Windows Bitmap", SettingsPage::fpBMP},
    {"PNG - Portable Network Graphics", SettingsPage::fpPNG},
    {"GIF - CompuServe Bitmap", SettingsPage::fpGIF},
    {"PSD - Adobe PhotoShop", SettingsPage::None},
    {"PDF - Adobe Acrobat", SettingsPage::None},
    {"TIF - TIFF Bitmap", SettingsPage::fpTIFF},
    {"PCX - PaintBrush", SettingsPage::fpPCX},
    {"BMP - OS/2 Bitmap", SettingsPage::None},  // writes the same Windows bitmap as row 2
    {"TGA - Targa Bitmap", SettingsPage::fpTGA},
    {"PXM - Portable PixMap", SettingsPage::None},
    {"PPM - Portable PixMap", SettingsPage::None},
    {"PGM - Portable GreyMap", SettingsPage::None},
    {"PBM - Portable Bitmap", SettingsPage::None},
    {"JP2 - JPEG2000", SettingsPage::fpJ2000},
    {"J2k - JPEG2000 Code Stream", SettingsPage::None},
    {"DCX - Multipage PCX", SettingsPage::None},
    {"WEBP - WebP Image", SettingsPage::fpWebP},
    {"AVIF - AV1 Image File", SettingsPage::fpAVIF},
    {"HEIC - High Efficiency Image File", SettingsPage::fpHEIC},
    {"JXL - JPEG XL", SettingsPage::fpJXL},
}};

// The row at index, or nullptr outside the catalogue (no selection, a damaged Config.ini).
const FormatRow* FindFormatRow(int index);

// The extension a run writes under a row, without the dot: the code in lower case ("j2k"),
// or empty for row 0 and for an index outside the catalogue, where names keep their own.
std::string WrittenExtension(int index);

}  // namespace output
