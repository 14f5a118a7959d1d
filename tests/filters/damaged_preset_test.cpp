// A preset is a user's file: values far outside what the dialogs allow (a record of 0xFF bytes
// holds not-a-number doubles, a hand-edited ".Config" any integer) must make each filter of the
// chain do something harmless or stop with a reason, never crash, hang or read out of bounds.
#include <gtest/gtest.h>

#include <fstream>

#include "base/ini_file.h"
#include "base/text_convert.h"
#include "filters/chain_applier.h"
#include "filters/effects_preset_record.h"
#include "filters/filter_catalogue.h"
#include "filters/preset_files.h"
#include "filters/watermark_preset_sections.h"
#include "test_support.h"
#include "watermark_test_support.h"

using namespace filters;

namespace {

// The largest and smallest 32-bit integers, -1 and 0, each written as text into every integer key
// of the settings file.
constexpr const char* kIntegers[] = {"2147483647", "-2147483648", "-1", "0"};

// Every key the preset's settings file knows, set to one value.
void WriteExtremeConfig(const std::filesystem::path& file, const std::string& value) {
    // Writes a settings file in which every known key holds the same value.
    base::IniFile ini(file);
    // FilterCount is 0, so the loaded list stays empty; the test below builds a one-entry chain
    // for each catalogue filter instead.
    std::vector<std::pair<std::string, std::string>> config{{"FilterCount", "0"}};
    // Every parameter key named in kParamFields gets the value, so a new field is covered without
    // editing this test.
    for (const ParamField& field : kParamFields) config.emplace_back(field.key, value);
    ini.WriteStrings("Config", config);
    for (const char* key : {"Position", "Single", "X", "Y"}) ini.WriteString("Position", key, value);
    for (const char* key : {"Enabled", "FontName", "FontSize", "FontStyle", "FontAlign", "FontColor", "Opacity"})
        ini.WriteString("Text", key, value);
    // The watermark text gets a fixed word, so the text itself never depends on the value.
    ini.WriteString("Text", "Text", "Mark");
    for (const char* key : {"Enabled", "Size", "Position", "Opacity"}) ini.WriteString("Image", key, value);
    for (const char* key : {"Enabled", "BorderSize", "BorderColor", "Background", "Opacity"})
        ini.WriteString("Frame", key, value);
}

}  // namespace

TEST(DamagedPreset, EveryFilterRunsOrStopsWithAReason) {
    testing_support::TempDir dir;
    const watermark_testing::BlockRaster raster{6, 3};
    const imageops::TImageBuffer picture = testing_support::Noise(7, 5, 3);
    // Four fill bytes times four integers give sixteen damaged presets.
    for (const std::uint8_t fill : std::initializer_list<std::uint8_t>{0x00, 0xFF, 0x7F, 0x80}) {
        for (const char* value : kIntegers) {
            const std::string label = std::to_string(fill) + " / " + value;
            const std::filesystem::path filterFile = dir / "Damaged.filter";
            // A 240-byte effect record of one repeated byte; a fill of 0xFF gives not-a-number
            // doubles.
            std::ofstream(filterFile, std::ios::binary) << std::string(240, static_cast<char>(fill));
            // The old settings file is removed first, so each preset is written anew rather than
            // updated over the previous one's keys.
            std::filesystem::remove(dir / "Damaged.Config");
            WriteExtremeConfig(dir / "Damaged.Config", value);

            imageops::TEffectParams effects;
            // The image loader returns nothing, so an image watermark never reads a file.
            WatermarkSettings watermark(raster.Families(), [](const std::filesystem::path&) {
                return std::optional<imageops::TImageBuffer>();
            });
            EffectsPresetPart effectsPart(effects);
            WatermarkPresetPart watermarkPart(watermark);
            ChainSettings chain;
            // Load spreads the damaged values into the effect parameters, the watermark settings
            // and the chain's parameters.
            PresetStore(dir.Path(), effectsPart, watermarkPart).Load(filterFile, chain);

            // Each catalogue filter runs alone on a fresh 7 × 5 view with its own copy of the
            // watermark settings, so one filter's effects cannot hide another's.
            for (const CatalogueEntry& entry : kFilterCatalogue) {
                FilterList list;
                list.Append(std::string(entry.name), true);
                imageops::TImageView view;
                view.Bitmap() = picture;
                view.Proc().EffectParams = effects;
                WatermarkSettings mark = watermark;
                // Finishing without an exception passes; a crash or a hang fails the whole run.
                try {
                    ApplyChain(view, {list, chain.params, mark, raster});
                } catch (const std::exception& error) {
                    // An exception is allowed only if it carries a non-empty message.
                    EXPECT_STRNE(error.what(), "") << entry.name << ' ' << label;
                }
            }
        }
    }
}
