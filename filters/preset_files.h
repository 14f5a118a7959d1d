#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_list.h"
#include "filters/filter_params.h"

namespace filters {

// A preset request that is refused, with the text the user sees.
class PresetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kReplaceQuestion = "The Filter already exits.\nDo you want to replace it?";
inline constexpr std::string_view kReplaceTitle = "Replace";
inline constexpr std::string_view kCannotDeleteDefault = "Cannot delete the default filter!";
// A FilterCount above this marks a damaged file: it is refused rather than filling the list
// with millions of entries.
inline constexpr int kMaxFilterCount = 10000;

// The two files of one preset: the effect parameter record and the INI settings file, whose
// path is always the record's with the extension replaced by ".Config".
struct PresetFiles {
    std::filesystem::path filter;
    std::filesystem::path config;

    static PresetFiles For(const std::filesystem::path& filterFile);
};

// What a preset holds of the filter list and the parameter set.
struct ChainSettings {
    FilterList list;
    FilterParams params;

    bool operator==(const ChainSettings&) const = default;
};

// Writes section [Config]: FilterCount, then FilterName<i> and Filter<i> ("1" ticked) for each
// entry, then the 24 parameter keys. The file is updated in place, never emptied first, so
// the pairs of an earlier, longer list stay beyond FilterCount (and are never read); other
// sections are kept. Throws base::FileError when the file cannot be written.
void WriteChainSection(const std::filesystem::path& configFile, const ChainSettings& chain);

// Reads section [Config] into a new object; every key missing reads as "0", so a missing file
// gives an empty list and every parameter 0. A value that is not a whole number throws
// base::ConvertError and a FilterCount above kMaxFilterCount throws PresetError; the caller's
// live settings are then untouched.
ChainSettings ReadChainSection(const std::filesystem::path& configFile);

// A part of a preset that another subsystem keeps: the effect parameter record in the
// ".filter" file, the watermark settings in their own sections of the ".Config" file.
class PresetPart {
public:
    virtual ~PresetPart() = default;
    // Writes the part; throws (base::FileError "Cannot create file ...") when it cannot.
    virtual void Save(const PresetFiles& files) = 0;
    // Reads the part into a copy without touching the live state, throwing when the files
    // cannot be read, and returns the step that puts the copy in force. That step must not
    // throw: it runs only once every part of the preset has been read.
    virtual std::function<void()> Read(const PresetFiles& files) = 0;
};

// The presets of one Filters folder.
class PresetStore {
public:
    PresetStore(std::filesystem::path folder, PresetPart& effects, PresetPart& watermark);

    const std::filesystem::path& Folder() const { return m_folder; }
    // Loaded at start and saved at exit.
    std::filesystem::path DefaultPresetFile() const { return m_folder / "Default.filter"; }

    // Names of the presets: the visible "*.filter" files of the folder without their
    // extension, sorted without regard to letter case; none when the folder is missing.
    std::vector<std::string> List() const;

    // The Save Filter dialog's name: its extension (from the last dot on) is replaced by
    // ".filter", a name without one gets ".filter" appended. A name is a file name, never a
    // path: one with "/" or "\", or whose file would be hidden, throws PresetError.
    struct SavePlan {
        std::filesystem::path filterFile;
        bool replaces;  // the preset exists: ask kReplaceQuestion first
    };
    SavePlan PlanSave(const std::string& typedName) const;

    // The ".filter" file of a listed name (a listed "a.b" is the file "a.b.filter").
    std::filesystem::path FileOf(const std::string& listedName) const;

    // Writes the effect record, then the watermark sections and [Config]. Creates a missing
    // folder first, so saving (the Default preset at exit included) never loses the chain.
    void Save(const std::filesystem::path& filterFile, const ChainSettings& chain);

    // Reads the whole preset and only then puts it in force: the effect record, the watermark
    // settings and live. When any part fails (missing ".filter", a value that is not a number,
    // a ".Config" that exists but cannot be read or has no [Config]) the error propagates and
    // nothing of the live state has changed. Returns the notes the user should read about a
    // preset that loaded with damage: a ".Config" cut short in the middle of a line.
    std::vector<std::string> Load(const std::filesystem::path& filterFile, ChainSettings& live);

    // Deletes both files of a listed preset; missing files are passed over, a file that stays
    // throws PresetError. Default, in any letter case, throws kCannotDeleteDefault and keeps its files.
    void Delete(const std::string& listedName) const;
    // Default in any letter case: the preset the program loads at start, never deleted.
    static bool IsDefaultName(const std::string& listedName);

private:
    std::filesystem::path m_folder;
    PresetPart& m_effects;
    PresetPart& m_watermark;
};

}  // namespace filters
