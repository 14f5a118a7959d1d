#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/photo_options.h"
#include "app/run_options.h"
#include "output/io_params.h"

namespace cli {

// A configuration the run cannot start with; the message says why.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the window stored for its next run.
struct StoredSettings {
    app::RunOptions options;
    app::PhotoOptions photo;
    int formatRow = 0;
    output::TIOParams format;
    std::filesystem::path outputFolder;
    std::vector<std::string> warnings;  // what was not read and why, the defaults used instead
};

// Reads Config.ini and Format.dat of the configuration folder without writing either. A
// missing file gives the defaults; a damaged one (unreadable, a folder, garbage, a number that
// does not convert) gives the defaults with a warning, as the window goes on with them.
// The output folder is the one the window's next run would write to: [Other] ImageDir while
// [Config] ImageDir still names an existing folder, else the documents folder's
// Kelvane/Photerra.
StoredSettings LoadStoredSettings(const std::filesystem::path& configFolder);

// The ".filter" file of a preset, and a note for the user when the bundled one stands in for
// a preset the configuration folder's Filters folder lacks.
struct FoundPreset {
    std::filesystem::path filterFile;
    std::string note;
};

// The preset in the configuration folder's Filters, else in the bundled data's. Throws
// SetupError naming both places when neither has it.
FoundPreset FindPreset(const std::filesystem::path& configFolder, const std::filesystem::path& dataFolder,
                       const std::string& name);

// The image list the inputs make, in order: a folder adds its images as Add Folder does
// (without outputFolder, should it lie inside), an .mvsl file its lines, anything else is
// taken as an image file (one that is missing fails in the run). Throws base::FileError for a
// list file that cannot be read. `roots`, when given, receives each entry's folder input (empty
// for the entries of files and lists).
std::vector<std::string> CollectInputs(const std::vector<std::string>& inputs, bool includeSubfolders,
                                       const std::filesystem::path& outputFolder,
                                       std::vector<std::filesystem::path>* roots = nullptr);

}  // namespace cli
