#pragma once

#include <filesystem>
#include <string>

namespace app {

// What a run does when its output file already exists.
enum class ExistingFilePolicy : int { Prompt = 0, Overwrite = 1, Skip = 2 };

// The program-wide settings that shape a batch run and the adding of folders to the image list,
// kept in section [Config] of Config.ini.
struct RunOptions {
    bool includeSubfolders = false;
    ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::Prompt;
    bool renameSeries = false;     // false: output files keep the source's name
    std::string renameText = "0";  // fixed first part of every rename-series name
    int numberWidthIndex = 0;      // 0..4: the running number has index + 1 digits
    int startNumber = 0;           // first running number of every run
    // Each file from a folder added with its subfolders goes to its path relative to that
    // folder below the output folder; off, every output goes to the output folder itself.
    bool keepFolderTree = false;

    bool operator==(const RunOptions&) const = default;
};

inline constexpr int kMaxNumberWidthIndex = 4;

// Reads the keys, each with the default "0". A value that is not a whole number throws
// ConvertError and nothing is returned, so the options in force stay as they were. A policy
// other than 0..2 reads as Prompt, so an odd file never overwrites without asking; a width
// index outside 0..4 is brought into that range.
RunOptions LoadRunOptions(const std::filesystem::path& configIni);

// Writes the keys in one rewrite of the file; throws FileError when it cannot.
void StoreRunOptions(const std::filesystem::path& configIni, const RunOptions& options);

// The options in force, one instance for the whole program: the Options dialog loads and
// stores them, a run reads them.
RunOptions& ProgramRunOptions();

}  // namespace app
