/*
 * Tests WatermarkSettings: its fresh values, saving and loading through INI sections in a fixed
 * key order, and how read values are clamped or mapped as the dialog's controls would take them.
 * It also covers font face lookup in the installed list, picture loading through an injectable
 * reader and the QImage reader, Reset to the last file, and WatermarkPresetPart's deferred apply.
 * Save and Load record the file as SettingsPath, which Reset and the preset part rely on.
 * KeysInOrder reads a file's raw text to check the write order.
 */
#include "filters/watermark_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include "base/ini_file.h"
#include "base/text_convert.h"
#include "filters/watermark_preset_sections.h"
#include "test_support.h"

using namespace filters;
using imageops::TImageBuffer;
using testing_support::TempDir;

namespace {

// The list holds no common sans face, so a file without a face leaves fontName at −1.
const std::vector<std::string> kFonts{"Alpha", "beta", "Gamma"};

// A reader that hands out a 3 × 2 picture for any file and counts its calls.
struct CountingReader {
    // The reader is copied into the settings, so it counts through a pointer to the test's local
    // counter.
    int* calls;
    std::optional<TImageBuffer> operator()(const std::filesystem::path&) const {
        ++*calls;
        TImageBuffer picture = testing_support::Solid(3, 2, {1, 2, 3});
        // Alpha 77 lets a test confirm that the reader's alpha plane reaches the settings.
        picture.GetAlphaChannel().Fill(77);
        return picture;
    }
};

// Every field differs from its fresh value, so a key lost in a save/load round trip shows up.
// 0x123456 is written as 1193046. The text holds a newline, a backslash and a literal backslash-n,
// to test the escaping.
WatermarkSettings Changed() {
    WatermarkSettings s(kFonts);
    s.position = 5;
    s.single = false;
    s.xStep = "-20";
    s.yStep = "7";
    s.textEnabled = true;
    s.text = "two\nlines with a \\ and \\n";
    s.fontName = 2;
    s.fontSize = "24";
    s.bold = true;
    s.underline = true;
    s.fontAlign = 3;
    s.fontColor = 0x123456;
    s.textOpacity = 40;
    s.imagePosition = 2;
    s.imageEnabled = true;
    s.imageFileName = "/nowhere/logo.png";
    s.imageSize = 250;
    s.imageOpacity = 30;
    s.frameEnabled = true;
    s.borderSize = "3";
    s.borderColor = 0xFF;
    s.frameBackground = imageops::clBtnFace;
    s.frameOpacity = 60;
    return s;
}

void ExpectSameSettings(const WatermarkSettings& a, const WatermarkSettings& b) {
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.single, b.single);
    EXPECT_EQ(a.xStep, b.xStep);
    EXPECT_EQ(a.yStep, b.yStep);
    EXPECT_EQ(a.textEnabled, b.textEnabled);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.fontName, b.fontName);
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.FontStyle(), b.FontStyle());
    EXPECT_EQ(a.fontAlign, b.fontAlign);
    EXPECT_EQ(a.fontColor, b.fontColor);
    EXPECT_EQ(a.textOpacity, b.textOpacity);
    EXPECT_EQ(a.imagePosition, b.imagePosition);
    EXPECT_EQ(a.imageEnabled, b.imageEnabled);
    EXPECT_EQ(a.imageFileName, b.imageFileName);
    EXPECT_EQ(a.imageSize, b.imageSize);
    EXPECT_EQ(a.imageOpacity, b.imageOpacity);
    EXPECT_EQ(a.frameEnabled, b.frameEnabled);
    EXPECT_EQ(a.borderSize, b.borderSize);
    EXPECT_EQ(a.borderColor, b.borderColor);
    EXPECT_EQ(a.frameBackground, b.frameBackground);
    EXPECT_EQ(a.frameOpacity, b.frameOpacity);
}

// The section and key of every entry, in file order.
std::vector<std::string> KeysInOrder(const std::filesystem::path& file) {
    // A "[name]" line starts a section, and any line with '=' adds "section.key" with the text
    // before the first '='.
    std::vector<std::string> keys;
    std::string section;
    std::istringstream in(testing_support::ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('['))
            section = line.substr(1, line.find(']') - 1);
        else if (line.find('=') != std::string::npos)
            keys.push_back(section + "." + line.substr(0, line.find('=')));
    }
    return keys;
}

}  // namespace

TEST(WatermarkSettings, FreshValues) {
    const WatermarkSettings s(kFonts);
    EXPECT_TRUE(s.single);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.xStep, "15");
    EXPECT_EQ(s.yStep, "15");
    EXPECT_FALSE(s.textEnabled || s.imageEnabled || s.frameEnabled);
    EXPECT_EQ(s.fontName, -1);
    EXPECT_EQ(s.FontFace(), "");
    EXPECT_EQ(s.fontSize, "0");
    EXPECT_EQ(s.FontStyle(), 0);
    EXPECT_EQ(s.fontAlign, 0);
    EXPECT_EQ(s.fontColor, imageops::clBtnFace);
    EXPECT_EQ(s.textOpacity, 100);
    EXPECT_EQ(s.imageSize, 100);
    EXPECT_EQ(s.imageOpacity, 100);
    EXPECT_EQ(s.frameOpacity, 50);
    EXPECT_EQ(s.borderSize, "0");
    EXPECT_TRUE(s.SettingsPath().empty());
    const TImageBuffer sample = SamplePicture();
    ASSERT_EQ(sample.Width(), 320);
    ASSERT_EQ(sample.Height(), 240);
    EXPECT_EQ(sample.RgbLine(239)[319], (imageops::TRGB{237, 127, 66}));
    // The built-in picture: 200 × 40 with an alpha plane that is neither all clear nor all solid.
    ASSERT_EQ(s.Picture().Width(), 200);
    ASSERT_EQ(s.Picture().Height(), 40);
    ASSERT_TRUE(s.Picture().HasAlphaChannel());
    int clear = 0, solid = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const int a = s.Picture().AlphaChannel()->ScanLine(y)[x];
            clear += a == 0;
            // Counts alpha above 128 as solid and 0 as clear; the built-in picture must have both.
            solid += a > 128;
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 0);
}

TEST(WatermarkSettings, SaveWritesTheKeysInOrderAndLoadReadsThemBack) {
    TempDir dir;
    const auto file = dir / "p.Config";
    // A key already in the file stays first, and Save adds its sections after it.
    base::IniFile(file).WriteString("Config", "FilterCount", "0");
    WatermarkSettings saved = Changed();
    saved.Save(file);
    EXPECT_EQ(saved.SettingsPath(), file);
    EXPECT_EQ(KeysInOrder(file),
              (std::vector<std::string>{
                  "Config.FilterCount", "Other.WaterMark",  "Position.Position", "Position.Single",  "Position.X",
                  "Position.Y",         "Text.Enabled",     "Text.Text",         "Text.FontName",    "Text.FontFace",
                  "Text.FontSize",      "Text.FontStyle",   "Text.FontAlign",    "Text.FontColor",   "Text.Opacity",
                  "Image.Enabled",      "Image.FileName",   "Image.Size",        "Image.Position",   "Image.Opacity",
                  "Frame.Enabled",      "Frame.BorderSize", "Frame.BorderColor", "Frame.Background", "Frame.Opacity"}));
    const base::IniFile ini(file);
    EXPECT_EQ(ini.ReadString("Other", "WaterMark", ""), "1");
    EXPECT_EQ(ini.ReadString("Text", "FontStyle", ""), "5");
    EXPECT_EQ(ini.ReadString("Text", "FontColor", ""), "1193046");
    EXPECT_EQ(ini.ReadString("Frame", "Background", ""), std::to_string(imageops::clBtnFace));
    // A text of several lines stays on the key's one line.
    EXPECT_EQ(ini.ReadString("Text", "Text", ""), "two\\nlines with a \\\\ and \\\\n");

    WatermarkSettings loaded(kFonts);
    loaded.Load(file);
    ExpectSameSettings(loaded, saved);
    EXPECT_EQ(loaded.SettingsPath(), file);
}

TEST(WatermarkSettings, AFileWithoutWatermarkSectionsReadsZeroEverywhere) {
    TempDir dir;
    int calls = 0;
    // Load reads every key as 0 here: single becomes false, the steps and texts become "0", and
    // the size is raised to the slider's minimum of 10. The preset bold is cleared, while
    // alignment 0 keeps the preset 2.
    WatermarkSettings s(kFonts, CountingReader{&calls});
    s.fontAlign = 2;
    s.bold = true;
    s.Load(dir / "missing.Config");
    EXPECT_FALSE(s.single);  // tile
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.xStep, "0");
    EXPECT_EQ(s.yStep, "0");
    EXPECT_FALSE(s.textEnabled);
    EXPECT_EQ(s.text, "0");
    EXPECT_EQ(s.fontName, -1);  // no common sans face among kFonts
    EXPECT_EQ(s.fontSize, "0");
    EXPECT_EQ(s.FontStyle(), 0);
    EXPECT_EQ(s.fontAlign, 2);  // 0 leaves the alignment buttons alone
    EXPECT_EQ(s.fontColor, imageops::clBlack);
    EXPECT_EQ(s.textOpacity, 0);
    EXPECT_EQ(s.imageFileName, "0");
    // No file named "0" exists, so the reader is never called.
    EXPECT_EQ(calls, 0);  // no file "0": the picture stays
    EXPECT_EQ(s.Picture().Width(), 200);
    EXPECT_EQ(s.imageSize, 10);  // the slider's minimum
    EXPECT_EQ(s.imagePosition, 0);
    EXPECT_EQ(s.imageOpacity, 0);
    EXPECT_EQ(s.borderSize, "0");
    EXPECT_EQ(s.borderColor, imageops::clBlack);
    EXPECT_EQ(s.frameBackground, imageops::clBlack);
    EXPECT_EQ(s.frameOpacity, 0);
}

TEST(WatermarkSettings, TheFaceIsFoundByNameThenIndexElseACommonSans) {
    // A stored FontFace found in the list wins over the index. An unknown face falls back to the
    // common sans, as the "Gone Sans" case shows, and so does having no keys. An index alone picks
    // by position.
    const std::vector<std::string> fonts{"Arial", "C059", "DejaVu Sans"};
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        std::string face;
    };
    const std::vector<Case> cases{
        {{}, "DejaVu Sans"},
        {{{"FontName", "0"}}, "Arial"},
        {{{"FontName", "0"}, {"FontFace", "C059"}}, "C059"},
        {{{"FontName", "1"}, {"FontFace", "Gone Sans"}}, "DejaVu Sans"},
        {{{"FontName", "1"}, {"FontFace", ""}}, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto file = dir / "face.Config";
        std::filesystem::remove(file);
        base::IniFile ini(file);
        ini.WriteInteger("Other", "WaterMark", 1);
        for (const auto& [key, value] : c.keys) ini.WriteString("Text", key, value);
        WatermarkSettings s(fonts);
        s.Load(file);
        EXPECT_EQ(s.FontFace(), c.face) << c.keys.size();
    }
}

// The platform lists a family once per foundry; the dialog offers it once. A stored index
// counts in the platform's list, so older presets keep their face and ours keep meaning it.
TEST(WatermarkSettings, StoredIndexesCountInTheInstalledList) {
    // Two foundries of one family share the name "Beta", so the indexes 1 and 2 both resolve to
    // it, and 4, past the end, finds nothing. The dialog's list shows each family once, so its
    // index 2 (Gamma) is saved as installed index 3.
    const std::vector<std::string> installed{"Alpha", "Beta [Adobe]", "Beta [URW]", "Gamma"};
    TempDir dir;
    const auto file = dir / "face.Config";
    for (const auto& [index, face] : std::vector<std::pair<const char*, std::string>>{
             {"0", "Alpha"}, {"1", "Beta"}, {"2", "Beta"}, {"3", "Gamma"}, {"4", ""}}) {
        std::filesystem::remove(file);
        base::IniFile(file).WriteString("Text", "FontName", index);
        WatermarkSettings s(installed);
        s.Load(file);
        EXPECT_EQ(s.FontFace(), face) << index;
    }
    WatermarkSettings s(installed);
    EXPECT_EQ(s.FontNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    s.fontName = 2;
    s.Save(file);
    EXPECT_EQ(base::IniFile(file).ReadInteger("Text", "FontName", -1), 3);
    EXPECT_EQ(base::IniFile(file).ReadString("Text", "FontFace", ""), "Gamma");
}

TEST(WatermarkSettings, ValuesAreTakenAsTheControlsTakeThem) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::function<void(const WatermarkSettings&)> check;
    };
    // Out-of-range values are limited as the controls limit them: font size 0 to 100, opacity 0 to
    // 100 and picture size up to 300. A face index past the list gives −1, picture position 7
    // gives −1 and any nonzero Single means single. A border size is kept as typed, while an
    // opacity that is not a number reads as 0.
    const std::vector<Case> cases{
        {"Position", "Position", "0", [](auto& s) { EXPECT_EQ(s.position, 0); }},
        {"Position", "Position", "9", [](auto& s) { EXPECT_EQ(s.position, 4); }},
        {"Position", "X", "-250", [](auto& s) { EXPECT_EQ(s.xStep, "-250"); }},
        {"Position", "Single", "7", [](auto& s) { EXPECT_TRUE(s.single); }},
        {"Text", "FontStyle", "5", [](auto& s) { EXPECT_TRUE(s.bold && !s.italic && s.underline); }},
        {"Text", "FontStyle", "9", [](auto& s) { EXPECT_EQ(s.FontStyle(), 2); }},
        {"Text", "FontAlign", "0", [](auto& s) { EXPECT_EQ(s.fontAlign, 3); }},
        {"Text", "FontAlign", "2", [](auto& s) { EXPECT_EQ(s.fontAlign, 2); }},
        {"Text", "FontName", "1", [](auto& s) { EXPECT_EQ(s.FontFace(), "beta"); }},
        {"Text", "FontName", "3", [](auto& s) { EXPECT_EQ(s.fontName, -1); }},
        {"Text", "FontSize", "250", [](auto& s) { EXPECT_EQ(s.fontSize, "100"); }},
        {"Text", "FontSize", "-5", [](auto& s) { EXPECT_EQ(s.fontSize, "0"); }},
        {"Text", "Opacity", "101", [](auto& s) { EXPECT_EQ(s.textOpacity, 100); }},
        {"Text", "Text", "a\\nb\\\\c\\d", [](auto& s) { EXPECT_EQ(s.text, "a\nb\\c\\d"); }},
        {"Image", "Size", "500", [](auto& s) { EXPECT_EQ(s.imageSize, 300); }},
        {"Image", "Position", "7", [](auto& s) { EXPECT_EQ(s.imagePosition, -1); }},
        {"Image", "Opacity", "-3", [](auto& s) { EXPECT_EQ(s.imageOpacity, 0); }},
        {"Frame", "BorderSize", "abc", [](auto& s) { EXPECT_EQ(s.borderSize, "abc"); }},
        {"Frame", "Opacity", "x", [](auto& s) { EXPECT_EQ(s.frameOpacity, 0); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto file = dir / "case.Config";
        std::filesystem::remove(file);
        base::IniFile(file).WriteString(c.section, c.key, c.value);
        WatermarkSettings s(kFonts);
        // These presets show which read values leave a field as it was: FontAlign 0 keeps 3, and
        // FontStyle 5 clears the preset italic.
        s.position = 4;
        s.fontAlign = 3;
        s.italic = true;
        s.Load(file);
        SCOPED_TRACE(std::string(c.section) + "." + c.key + "=" + c.value);
        c.check(s);
    }
}

TEST(WatermarkSettings, TypedNumbersFailWhenSavedAndTheKeysBeforeStayWritten) {
    TempDir dir;
    const auto file = dir / "p.Config";
    base::IniFile(file).WriteString("Frame", "BorderSize", "abc");
    WatermarkSettings s(kFonts);
    // Load keeps the typed text "abc" and does not check it; only Save converts it.
    s.Load(file);  // reading keeps the text as it is
    try {
        s.Save(file);
        FAIL() << "no error";
    } catch (const base::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    const base::IniFile ini(file);
    // Save writes keys in order and stops at the first failure, so Frame.Enabled, written before
    // the border size, exists, and Frame.BorderColor, after it, does not.
    EXPECT_TRUE(ini.ValueExists("Frame", "Enabled"));
    EXPECT_FALSE(ini.ValueExists("Frame", "BorderColor"));

    const auto second = dir / "q.Config";
    s.borderSize = "0";
    s.xStep = "1x";
    EXPECT_THROW(s.Save(second), base::ConvertError);
    // A bad X step fails right after Position.Single. The failed save still records the new file
    // as SettingsPath.
    EXPECT_EQ(KeysInOrder(second),
              (std::vector<std::string>{"Other.WaterMark", "Position.Position", "Position.Single"}));
    EXPECT_EQ(s.SettingsPath(), second);
}

TEST(WatermarkSettings, PictureIsLoadedOnlyFromAnExistingFile) {
    TempDir dir;
    int calls = 0;
    WatermarkSettings s(kFonts, CountingReader{&calls});
    const auto picture = dir / "mark.png";
    testing_support::WriteFile(picture, "anything");
    const auto file = dir / "p.Config";
    // A path to no file leaves the reader uncalled and the built-in 200 × 40 picture in place.
    base::IniFile(file).WriteString("Image", "FileName", (dir / "gone.png").string());
    s.Load(file);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.Picture().Width(), 200);

    base::IniFile(file).WriteString("Image", "FileName", picture.string());
    s.Load(file);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(s.Picture().Width(), 3);
    EXPECT_EQ(s.Picture().AlphaChannel()->ScanLine(1)[2], 77);
}

TEST(WatermarkSettings, QImageReaderKeepsColoursAndAlphaAndRefusesBadFiles) {
    TempDir dir;
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(1, 2, qRgba(200, 100, 50, 60));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "a.png").string())));
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(opaque.save(QString::fromStdString((dir / "b.png").string())));
    testing_support::WriteFile(dir / "c.png", "not a picture");

    const auto a = ReadPictureWithQImage(dir / "a.png");
    ASSERT_TRUE(a);
    // QImage's red 200, green 100, blue 50 appears blue first in TRGB, and the pixel's alpha of 60
    // is kept. An opaque file still gets an alpha plane of 255.
    EXPECT_EQ(a->RgbLine(2)[1], (imageops::TRGB{50, 100, 200}));
    EXPECT_EQ(a->AlphaChannel()->ScanLine(2)[1], 60);
    EXPECT_EQ(a->AlphaChannel()->ScanLine(0)[0], 255);
    const auto b = ReadPictureWithQImage(dir / "b.png");
    ASSERT_TRUE(b && b->HasAlphaChannel());
    EXPECT_EQ(b->AlphaChannel()->ScanLine(1)[1], 255);

    // Neither a pipe nor a device is read: one would hold the program, the other never end.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    EXPECT_FALSE(ReadPictureWithQImage(dir / "pipe.png"));
    EXPECT_FALSE(ReadPictureWithQImage(dir / "zero.png"));

    WatermarkSettings s(kFonts);
    EXPECT_FALSE(s.LoadPicture(dir / "c.png"));
    EXPECT_EQ(s.Picture().Width(), 200);  // an unreadable file keeps the picture
    EXPECT_TRUE(s.LoadPicture(dir / "a.png"));
    EXPECT_EQ(s.Picture().Width(), 4);
}

TEST(WatermarkSettings, ResetGoesBackToTheFileLastWrittenOrRead) {
    TempDir dir;
    WatermarkSettings s = Changed();
    s.Save(dir / "a.Config");
    s.text = "edited";
    s.imageSize = 10;
    // Reset reloads from the file last saved, a.Config, so the edits disappear.
    s.Reset();
    ExpectSameSettings(s, Changed());

    WatermarkSettings other(kFonts);
    other.Save(dir / "b.Config");
    // A later Load makes b.Config the file Reset goes back to.
    s.Load(dir / "b.Config");
    s.textEnabled = true;
    s.Reset();
    EXPECT_FALSE(s.textEnabled);
}

TEST(WatermarkSettings, AsAPresetPartTheReadSettingsTakeEffectOnlyInTheFinalStep) {
    TempDir dir;
    const PresetFiles files = PresetFiles::For(dir / "p.filter");
    WatermarkSettings live = Changed();
    WatermarkPresetPart part(live);
    part.Save(files);
    EXPECT_EQ(live.SettingsPath(), files.config);

    live.text = "edited";
    live.fontAlign = 1;
    base::IniFile(files.config).WriteString("Text", "FontAlign", "0");
    // Read only reads the file and returns the step that applies it; the live settings keep their
    // edits until that step runs.
    const std::function<void()> apply = part.Read(files);
    EXPECT_EQ(live.text, "edited");
    apply();
    EXPECT_EQ(live.text, Changed().text);
    // The file's FontAlign 0 leaves the live alignment of 1 in place.
    EXPECT_EQ(live.fontAlign, 1);  // read over the live buttons: 0 leaves them
    EXPECT_EQ(live.SettingsPath(), files.config);
}
