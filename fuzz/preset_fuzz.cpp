// A preset (the ".filter" record and its ".Config" settings) read from any pair of files. The
// input holds the record, a line "==Config==", then the settings text. A refused preset changes
// nothing; an accepted one is saved and read back, and saving that again gives the same files.
#include <sstream>

#include "base/ini_file.h"
#include "base/text_convert.h"
#include "filters/effects_preset_record.h"
#include "filters/preset_files.h"
#include "filters/watermark_preset_sections.h"
#include "fuzz_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSplit = "\n==Config==\n";

// The live state a preset is read into; a fresh copy for every input.
struct Live {
    imageops::TEffectParams effects;
    filters::WatermarkSettings watermark{{"DejaVu Sans", "DejaVu Serif"},
                                         [](const fs::path&) { return std::optional<imageops::TImageBuffer>(); }};
    filters::ChainSettings chain;
};

std::string RecordBytes(const imageops::TEffectParams& effects) {
    std::ostringstream out;
    effects.SaveToStream(out);
    return out.str();
}

// Saves into a fresh pair of files and returns their bytes, record first.
std::pair<std::string, std::string> SaveFresh(Live& live, const fs::path& filterFile) {
    const filters::PresetFiles files = filters::PresetFiles::For(filterFile);
    fs::remove(files.filter);
    fs::remove(files.config);
    filters::EffectsPresetPart effects(live.effects);
    filters::WatermarkPresetPart watermark(live.watermark);
    filters::PresetStore(FuzzFolder(), effects, watermark).Save(filterFile, live.chain);
    return {ReadFuzzFile(files.filter), ReadFuzzFile(files.config)};
}

void Load(Live& live, const fs::path& filterFile) {
    filters::EffectsPresetPart effects(live.effects);
    filters::WatermarkPresetPart watermark(live.watermark);
    filters::PresetStore(FuzzFolder(), effects, watermark).Load(filterFile, live.chain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Live fresh;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSplit);
    const std::string_view record = input.substr(0, split);
    const std::string_view config =
        split == std::string_view::npos ? std::string_view() : input.substr(split + kSplit.size());
    WriteFuzzFile("in.filter", reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    WriteFuzzFile("in.Config", reinterpret_cast<const std::uint8_t*>(config.data()), config.size());

    Live live = fresh;
    try {
        Load(live, FuzzFolder() / "in.filter");
    } catch (const std::runtime_error& error) {
        // A settings file without a filter list, a value that is not a number or a damaged
        // filter count: refused with a reason, and nothing live has changed.
        FUZZ_CHECK(dynamic_cast<const base::ConvertError*>(&error) ||
                   dynamic_cast<const filters::PresetError*>(&error) || dynamic_cast<const base::FileError*>(&error));
        FUZZ_CHECK(*error.what() != '\0');
        FUZZ_CHECK(live.chain == fresh.chain);
        FUZZ_CHECK(RecordBytes(live.effects) == RecordBytes(fresh.effects));
        live.watermark.Save(FuzzFolder() / "live.ini");
        Live(fresh).watermark.Save(FuzzFolder() / "fresh.ini");
        FUZZ_CHECK(ReadFuzzFile(FuzzFolder() / "live.ini") == ReadFuzzFile(FuzzFolder() / "fresh.ini"));
        return 0;
    }

    std::pair<std::string, std::string> first;
    try {
        first = SaveFresh(live, FuzzFolder() / "first.filter");
    } catch (const base::ConvertError&) {
        return 0;  // a border size that is not a number fails when it is used, as typed ones do
    }
    Live back = fresh;
    Load(back, FuzzFolder() / "first.filter");
    FUZZ_CHECK(back.chain == live.chain);
    FUZZ_CHECK(RecordBytes(back.effects) == RecordBytes(live.effects));
    const auto second = SaveFresh(back, FuzzFolder() / "second.filter");
    FUZZ_CHECK(second == first);
    return 0;
}
