/*
 * Stores presets as pairs of files in one folder: an effect record ending in ".filter" and an INI
 * ".Config" file whose [Config] section holds the list and the parameters. PresetStore turns typed
 * and listed names into checked paths, lists the visible presets, and on save writes the effect
 * part, the watermark part and then the chain section. A load checks the ".Config" file first,
 * then reads every part into copies, and only after all reads succeed does it run the commit steps
 * and replace the live settings.
 */
#include "filters/preset_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/ini_file.h"
#include "base/settings_file_check.h"
#include "base/text_convert.h"

namespace filters {
namespace {

constexpr const char* kSection = "Config";
constexpr std::string_view kFilterExtension = ".filter";

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A section's values looked up by key without regard to letter case; of duplicate keys the
// first counts, as for every other read of the file.
class SectionValues {
public:
    SectionValues(const std::filesystem::path& file, const char* section) {
        // emplace keeps the first value stored for a key, so a later key that differs only in
        // letter case is dropped.
        for (auto& [key, value] : base::IniFile(file).ReadSectionValues(section))
            m_values.emplace(LowerCase(key), std::move(value));
    }
    std::string Read(std::string_view key) const {
        const auto found = m_values.find(LowerCase(key));
        // A missing key reads as "0". That is zero to the number parsers, and it also becomes the
        // literal caption of a missing FilterName entry.
        return found == m_values.end() ? "0" : found->second;
    }

private:
    std::unordered_map<std::string, std::string> m_values;
};

// A preset name is a file name of the Filters folder, never a path and never a hidden file;
// the separators are looked for in the name as given, before any extension is cut off.
void CheckPlainName(const std::string& name, const std::string& fileName) {
    // The three-character view includes the NUL byte, where a plain literal would stop. fileName
    // already carries the extension, so a typed ".x" becomes ".filter" and is refused for its
    // leading dot.
    const bool plain = name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos && !fileName.empty() &&
                       fileName.front() != '.';
    if (!plain)
        throw PresetError("\"" + name +
                          "\" cannot be used as a filter name: type a plain name without \"/\" or \"\\\" " +
                          "that does not start with a dot.");
}

bool IsVisiblePresetFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    // The name must be longer than the extension, so a file called just ".filter" is not listed.
    // The error-code form returns false when the status cannot be read, instead of throwing.
    return name.size() > kFilterExtension.size() && name.front() != '.' && name.ends_with(kFilterExtension) &&
           entry.is_regular_file(error);
}

}  // namespace

PresetFiles PresetFiles::For(const std::filesystem::path& filterFile) {
    // The path is copied before replace_extension changes it in place: "a.filter" gives
    // "a.Config".
    return {filterFile, std::filesystem::path(filterFile).replace_extension(".Config")};
}

void WriteChainSection(const std::filesystem::path& configFile, const ChainSettings& chain) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("FilterCount", std::to_string(chain.list.Count()));
    for (int i = 0; i < chain.list.Count(); ++i) {
        const FilterEntry& entry = chain.list.Entries()[static_cast<std::size_t>(i)];
        entries.emplace_back("FilterName" + std::to_string(i), entry.caption);
        entries.emplace_back("Filter" + std::to_string(i), entry.ticked ? "1" : "0");
    }
    for (const ParamField& field : kParamFields) entries.emplace_back(field.key, ParamText(chain.params, field));
    base::IniFile(configFile).WriteStrings(kSection, entries);
}

ChainSettings ReadChainSection(const std::filesystem::path& configFile) {
    const SectionValues values(configFile, kSection);
    ChainSettings chain;
    for (const ParamField& field : kParamFields) SetParamFromText(chain.params, field, values.Read(field.key));
    const std::string countText = values.Read("FilterCount");
    const int count = base::StrToInt(countText);
    // Only an upper bound is checked; a negative count runs the loop zero times and gives an empty
    // list.
    if (count > kMaxFilterCount) throw PresetError("'" + countText + "' is not a valid filter count");
    for (int i = 0; i < count; ++i) {
        std::string caption = values.Read("FilterName" + std::to_string(i));
        const bool ticked = base::StrToInt(values.Read("Filter" + std::to_string(i))) != 0;
        chain.list.Append(std::move(caption), ticked);
    }
    return chain;
}

PresetStore::PresetStore(std::filesystem::path folder, PresetPart& effects, PresetPart& watermark)
    : m_folder(std::move(folder)), m_effects(effects), m_watermark(watermark) {}

std::vector<std::string> PresetStore::List() const {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code forms make a missing or unreadable folder end the loop quietly, keeping
    // whatever names were found so far.
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (!IsVisiblePresetFile(*it)) continue;
        const std::string name = it->path().filename().string();
        names.push_back(name.substr(0, name.size() - kFilterExtension.size()));
    }
    // Ties in letter case are broken by byte order, so "Abc" comes before "abc" in a fixed order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCase(a), lb = LowerCase(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

PresetStore::SavePlan PresetStore::PlanSave(const std::string& typedName) const {
    std::string name = typedName;
    // The extension is cut from the last dot, so "my.preset" gives "my.filter". The separator
    // check still uses the typed name, so "a.b/c" is refused even though cutting would leave "a".
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    name += kFilterExtension;
    CheckPlainName(typedName, name);
    const std::filesystem::path file = m_folder / name;
    std::error_code error;
    // An error from exists reads as false, so the plan does not ask about replacing when the
    // file's state cannot be learned.
    return {file, std::filesystem::exists(file, error)};
}

std::filesystem::path PresetStore::FileOf(const std::string& listedName) const {
    const std::string name = listedName + std::string(kFilterExtension);
    CheckPlainName(listedName, name);
    return m_folder / name;
}

void PresetStore::Save(const std::filesystem::path& filterFile, const ChainSettings& chain) {
    std::error_code ignored;  // a folder that cannot be made fails the record's write, which says so
    std::filesystem::create_directories(filterFile.parent_path(), ignored);
    const PresetFiles files = PresetFiles::For(filterFile);
    // Parts are written in order, so a failure partway leaves the files written before it in
    // place.
    m_effects.Save(files);
    m_watermark.Save(files);
    WriteChainSection(files.config, chain);
}

std::vector<std::string> PresetStore::Load(const std::filesystem::path& filterFile, ChainSettings& live) {
    const PresetFiles files = PresetFiles::For(filterFile);
    std::vector<std::string> notes;
    // A settings file that is there but cannot be used would otherwise read as an empty list.
    std::error_code missing;
    // With no ".Config" file these checks are skipped, and ReadChainSection then gives an empty
    // list with every parameter 0.
    if (std::filesystem::exists(files.config, missing)) {
        std::string damage = base::UnreadableReason(files.config);
        if (damage.empty() && !base::IniFile(files.config).SectionExists(kSection)) damage = "it holds no filter list";
        if (!damage.empty()) throw base::FileError("Cannot open file " + files.config.string() + ": " + damage);
        // What is left is a file cut short: its settings up to the cut are used.
        if (!base::DamagedIniReason(files.config).empty())
            notes.push_back("The preset file \"" + files.config.string() +
                            "\" ends in the middle of a line: it was cut short, and the settings after the cut keep "
                            "their defaults.");
    }
    // All three reads run before any commit step, so a throw from any of them leaves the live
    // state untouched.
    const std::function<void()> putEffects = m_effects.Read(files);
    const std::function<void()> putWatermark = m_watermark.Read(files);
    ChainSettings chain = ReadChainSection(files.config);
    putEffects();
    putWatermark();
    live = std::move(chain);
    return notes;
}

void PresetStore::Delete(const std::string& listedName) const {
    // The Default check comes before FileOf, so its files are never touched; FileOf then refuses
    // names that are paths.
    if (IsDefaultName(listedName)) throw PresetError(std::string(kCannotDeleteDefault));
    const PresetFiles files = PresetFiles::For(FileOf(listedName));
    // A file already gone is fine; one still there after the attempt must not vanish from the
    // list as if it had been deleted.
    for (const std::filesystem::path& file : {files.filter, files.config}) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) throw PresetError("Cannot delete file \"" + file.string() + "\". " + error.message());
    }
}

bool PresetStore::IsDefaultName(const std::string& listedName) { return LowerCase(listedName) == "default"; }

}  // namespace filters
