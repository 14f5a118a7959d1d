/*
 * Stores WatermarkSettings in an INI file, restores them and resolves font choices. The
 * constructor reduces the installed faces to distinct family names, the list that fontName
 * indexes, and starts with the built-in logo. Save writes one key per field and converts the
 * string fields to integers. Load reads each key back with 0 as the default, clamping or
 * range-checking most values. It resolves the font by stored name first, then by stored installed
 * index, and falls back to a common sans face.
 */
#include "filters/watermark_settings.h"

#include <algorithm>
#include <system_error>

#include "base/ini_file.h"
#include "base/text_convert.h"

namespace filters {
namespace {

// An INI value holds one line: line breaks are stored as "\n" and a backslash as "\\".
// Other backslash pairs read back as they stand.
std::string EncodeText(const std::string& text) {
    std::string stored;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            stored += "\\\\";
        } else if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break: "a\r\nb" is stored as "a\\nb" and reads back with
            // a lone LF. A lone CR also comes back as LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            stored += "\\n";
        } else {
            stored += c;
        }
    }
    return stored;
}

std::string DecodeText(const std::string& stored) {
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Only the two escapes are decoded, so "\\t" stays as two characters and a trailing lone
        // backslash is kept.
        if (stored[i] == '\\' && i + 1 < stored.size() && (stored[i + 1] == '\\' || stored[i + 1] == 'n')) {
            text += stored[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            text += stored[i];
        }
    }
    return text;
}

// The faces a preset without a font of its own starts with, most common first: a fixed index
// would name a different face on every machine.
constexpr const char* kCommonSansFaces[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Arial",
                                            "Helvetica",   "FreeSans",        "Sans Serif"};

// "Name [foundry]" picks that foundry's face; the bare name lets the platform pick one.
std::string FamilyOf(const std::string& face) {
    const std::size_t bracket = face.find(" [");
    // A non-empty name must precede " [" and the face must end with "]". "Arial [Monotype]" gives
    // "Arial", while " [x]" and "Arial [x" stay whole.
    return bracket != std::string::npos && bracket > 0 && face.back() == ']' ? face.substr(0, bracket) : face;
}

std::vector<std::string> OfferedFaces(const std::vector<std::string>& installed) {
    std::vector<std::string> faces;
    for (const std::string& face : installed) {
        std::string family = FamilyOf(face);
        // Families that differ only by foundry collapse into one entry, kept in first-seen order.
        if (std::find(faces.begin(), faces.end(), family) == faces.end()) faces.push_back(std::move(family));
    }
    return faces;
}

}  // namespace

WatermarkSettings::WatermarkSettings(std::vector<std::string> installedFaces, PictureReader reader)
    : m_installedFaces(std::move(installedFaces)),
      m_fontNames(OfferedFaces(m_installedFaces)),
      m_reader(std::move(reader)),
      m_picture(BuiltInLogo()) {}

std::string WatermarkSettings::FontFace() const {
    if (fontName < 0 || fontName >= static_cast<int>(m_fontNames.size())) return {};
    return m_fontNames[static_cast<std::size_t>(fontName)];
}

int WatermarkSettings::FaceIndex(const std::string& face) const {
    const auto found = std::find(m_fontNames.begin(), m_fontNames.end(), face);
    return found == m_fontNames.end() ? -1 : static_cast<int>(found - m_fontNames.begin());
}

int WatermarkSettings::StoredIndex() const {
    const std::string face = FontFace();
    if (face.empty()) return -1;
    // Maps the offered family back to the first installed entry of that family, the index Load
    // reads under FontName.
    for (std::size_t i = 0; i < m_installedFaces.size(); ++i)
        if (FamilyOf(m_installedFaces[i]) == face) return static_cast<int>(i);
    return -1;
}

int WatermarkSettings::CommonSansIndex() const {
    for (const char* face : kCommonSansFaces)
        if (const int index = FaceIndex(face); index >= 0) return index;
    return -1;
}

bool WatermarkSettings::LoadPicture(const std::filesystem::path& file) {
    // With no reader, a failed read or an empty buffer, the current picture stays and false is
    // returned.
    std::optional<imageops::TImageBuffer> picture = m_reader ? m_reader(file) : std::nullopt;
    if (!picture || picture->Empty()) return false;
    m_picture = std::move(*picture);
    if (!m_picture.HasAlphaChannel()) m_picture.GetAlphaChannel();
    return true;
}

void WatermarkSettings::Save(const std::filesystem::path& file) {
    m_settingsPath = file;
    base::IniFile ini(file);
    // The hidden "Add Watermark to Image" box, always checked; written, never read.
    ini.WriteInteger("Other", "WaterMark", 1);
    ini.WriteInteger("Position", "Position", position);
    ini.WriteInteger("Position", "Single", single ? 1 : 0);
    // StrToInt throws base::ConvertError for a field that is not a whole number, which stops Save
    // at that field.
    ini.WriteInteger("Position", "X", base::StrToInt(xStep));
    ini.WriteInteger("Position", "Y", base::StrToInt(yStep));
    ini.WriteBool("Text", "Enabled", textEnabled);
    ini.WriteString("Text", "Text", EncodeText(text));
    ini.WriteInteger("Text", "FontName", StoredIndex());
    // The index names a different face on another machine; the name travels.
    ini.WriteString("Text", "FontFace", FontFace());
    ini.WriteInteger("Text", "FontSize", base::StrToInt(fontSize));
    ini.WriteInteger("Text", "FontStyle", FontStyle());
    ini.WriteInteger("Text", "FontAlign", fontAlign);
    ini.WriteInteger("Text", "FontColor", fontColor);
    ini.WriteInteger("Text", "Opacity", textOpacity);
    ini.WriteBool("Image", "Enabled", imageEnabled);
    ini.WriteString("Image", "FileName", imageFileName);
    ini.WriteInteger("Image", "Size", imageSize);
    ini.WriteInteger("Image", "Position", imagePosition);
    ini.WriteInteger("Image", "Opacity", imageOpacity);
    ini.WriteBool("Frame", "Enabled", frameEnabled);
    ini.WriteInteger("Frame", "BorderSize", base::StrToInt(borderSize));
    ini.WriteInteger("Frame", "BorderColor", borderColor);
    ini.WriteInteger("Frame", "Background", frameBackground);
    ini.WriteInteger("Frame", "Opacity", frameOpacity);
}

void WatermarkSettings::Load(const std::filesystem::path& file) {
    m_settingsPath = file;
    const base::IniFile ini(file);
    // Every integer key defaults to 0 when missing, so a missing section reads as disabled.
    const auto read = [&](const char* section, const char* key) { return ini.ReadInteger(section, key, 0); };

    if (const int v = read("Position", "Position"); v >= 0 && v <= 8) position = v;
    single = read("Position", "Single") != 0;
    xStep = std::to_string(read("Position", "X"));
    yStep = std::to_string(read("Position", "Y"));

    textEnabled = read("Text", "Enabled") != 0;
    // A missing Text key yields the text "0", as a missing FileName yields the file name "0".
    text = DecodeText(ini.ReadString("Text", "Text", "0"));
    const int storedIndex = read("Text", "FontName");
    // The index form: the stored index picks an installed entry, whose family is then looked up
    // among the offered names. An index out of range gives -1.
    fontName = storedIndex >= 0 && storedIndex < static_cast<int>(m_installedFaces.size())
                   ? FaceIndex(FamilyOf(m_installedFaces[static_cast<std::size_t>(storedIndex)]))
                   : -1;
    // A stored FontFace overrides the index. An empty name means no face (-1), and an uninstalled
    // name falls back to the first installed common sans face. The same fallback applies when
    // neither key exists.
    if (ini.ValueExists("Text", "FontFace")) {
        const std::string stored = ini.ReadString("Text", "FontFace", "");
        fontName = stored.empty() ? -1 : FaceIndex(stored);
        if (fontName < 0 && !stored.empty()) fontName = CommonSansIndex();
    } else if (!ini.ValueExists("Text", "FontName")) {
        fontName = CommonSansIndex();
    }
    // The size field takes the position of its up/down control, which stops at 0..100.
    fontSize = std::to_string(std::clamp(read("Text", "FontSize"), 0, 100));
    // Bit 1 is bold, 2 italic and 4 underline, so 5 sets bold and underline. Values outside 0..7
    // leave all three flags as they were.
    if (const int style = read("Text", "FontStyle"); style >= 0 && style <= 7) {
        bold = (style & 1) != 0;
        italic = (style & 2) != 0;
        underline = (style & 4) != 0;
    }
    // Once an alignment button is down one always stays down, so 0 changes nothing.
    if (const int align = read("Text", "FontAlign"); align >= 1 && align <= 3) fontAlign = align;
    fontColor = read("Text", "FontColor");
    textOpacity = std::clamp(read("Text", "Opacity"), 0, 100);

    imageEnabled = read("Image", "Enabled") != 0;
    imageFileName = ini.ReadString("Image", "FileName", "0");
    std::error_code error;
    // The picture is replaced only when the stored name is an existing regular file that loads.
    // The error_code overload keeps is_regular_file from throwing. imageFileName takes the stored
    // name either way.
    if (std::filesystem::is_regular_file(imageFileName, error)) LoadPicture(imageFileName);
    // A missing key reads as 0 and so becomes 10 percent.
    imageSize = std::clamp(read("Image", "Size"), 10, 300);
    const int side = read("Image", "Position");
    // Any other side becomes -1, which the renderer treats as no side and leaves text and picture
    // both at (0, 0).
    imagePosition = side >= 0 && side <= 3 ? side : -1;
    imageOpacity = std::clamp(read("Image", "Opacity"), 0, 100);

    frameEnabled = read("Frame", "Enabled") != 0;
    // Kept as text and converted only when saved or rendered.
    borderSize = ini.ReadString("Frame", "BorderSize", "0");
    borderColor = read("Frame", "BorderColor");
    frameBackground = read("Frame", "Background");
    frameOpacity = std::clamp(read("Frame", "Opacity"), 0, 100);
}

}  // namespace filters
