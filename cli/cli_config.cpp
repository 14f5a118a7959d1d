/*
 * Reads what the window stored for its next run, finds a preset's filter file and expands
 * command-line inputs into the flat image list a run works through. LoadStoredSettings reads
 * Config.ini, then Format.dat, then the output folder. A part that cannot be read adds a warning
 * and falls back to its defaults instead of throwing. FindPreset prefers the configuration
 * folder's Filters over the bundled data's. CollectInputs keeps the order of the inputs and can
 * fill a parallel list of the folder input each entry came from.
 */
#include "cli/cli_config.h"

#include <system_error>

#include "app/output_settings.h"
#include "base/ini_file.h"
#include "base/settings_file_check.h"
#include "base/text_convert.h"
#include "imagelist/folder_scan.h"
#include "imagelist/list_file.h"
#include "output/codecs/codec_registry.h"

namespace cli {
namespace {

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool IsFolder(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// Only a regular file counts, so a folder or a missing path standing where the bundled preset
// should be is treated as no preset.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

StoredSettings LoadStoredSettings(const std::filesystem::path& configFolder) {
    StoredSettings stored;
    const std::filesystem::path configIni = configFolder / "Config.ini";
    // This only reports the damage; the reads below still run and bring their own fallbacks.
    if (const std::string damage = base::DamagedIniReason(configIni); !damage.empty())
        stored.warnings.push_back(base::UnreadableSettingsText(configIni, damage));
    // One try covers all three reads, so a conversion error in any of them resets all three and
    // the run never mixes stored and default values.
    try {
        stored.options = app::LoadRunOptions(configIni);
        stored.photo = app::LoadPhotoOptions(configIni);
        stored.formatRow = app::StoredFormatRow(base::IniFile(configIni));
    } catch (const base::ConvertError& error) {
        stored.options = {};
        stored.photo = {};
        stored.formatRow = 0;
        stored.warnings.push_back(configIni.string() + ": " + error.what() +
                                  "; the default run options and format are used");
    }

    const std::filesystem::path formatDat = configFolder / "Format.dat";
    // A failed existence check counts as no Format.dat, which keeps the default format without a
    // warning.
    std::error_code missing;
    if (std::filesystem::exists(formatDat, missing)) {
        try {
            output::LoadFormatFile(formatDat, stored.format);
        } catch (const std::exception& error) {
            stored.warnings.push_back(std::string(error.what()) + "; the default format settings are used");
        }
    }

    stored.outputFolder = app::NextRunOutputFolder(base::IniFile(configIni));
    return stored;
}

FoundPreset FindPreset(const std::filesystem::path& configFolder, const std::filesystem::path& dataFolder,
                       const std::string& name) {
    // Rejecting both separators keeps the name inside the Filters folders; "../x" or "a\b" fails
    // here, while "Default" becomes Default.filter.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        throw SetupError("a preset is named, not given as a path: \"" + name + "\"");
    const std::string file = name + ".filter";
    const std::filesystem::path own = configFolder / "Filters" / file;
    // The user's own preset, even a damaged one: loading it then says what is wrong with it.
    std::error_code error;
    // exists rather than IsFile, so a damaged own preset is still returned and fails later with
    // its own message.
    if (std::filesystem::exists(own, error)) return {own, {}};
    const std::filesystem::path bundled = dataFolder / "Filters" / file;
    if (!IsFile(bundled))
        throw SetupError("no preset \"" + name + "\" in " + (configFolder / "Filters").string() + " nor in " +
                         (dataFolder / "Filters").string());
    // A configuration folder without presets is a fresh one, which the window would fill with
    // the bundled ones; one that has its Filters folder lost this file.
    if (!IsFolder(configFolder / "Filters")) return {bundled, {}};
    return {bundled, "there is no " + own.string() + ": the bundled preset " + bundled.string() +
                         " is used instead, with its own settings"};
}

std::vector<std::string> CollectInputs(const std::vector<std::string>& inputs, bool includeSubfolders,
                                       const std::filesystem::path& outputFolder,
                                       std::vector<std::filesystem::path>* roots) {
    std::vector<std::string> entries;
    for (const std::string& input : inputs) {
        // Before each input, roots is brought up to the entries so far, padding the previous
        // input's file or list entries with empty paths. For a.jpg followed by a folder holding
        // three images, roots is {""} when the folder starts and {"", dir, dir, dir} after its
        // scan.
        if (roots) roots->resize(entries.size());
        if (IsFolder(input)) {
            // outputFolder is passed on so the scan can leave it out when it lies inside the input
            // folder.
            imagelist::ScanFolder(input, includeSubfolders, output::codecs::ReaderTakes, entries, outputFolder);
            if (roots) roots->resize(entries.size(), input);
        } else if (imagelist::LowerExtension(input) == ".mvsl") {
            // Blank lines of the list are dropped and the others are moved into the entries.
            for (std::string& line : imagelist::LoadListFile(input))
                if (!line.empty()) entries.push_back(std::move(line));
        } else {
            entries.push_back(input);
        }
    }
    return entries;
}

}  // namespace cli
