#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/photo_options.h"
#include "app/run_options.h"

namespace cli {

// A command line that cannot be run; the message says what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the command line asks for. Every option left out keeps the value stored in the
// configuration folder.
struct CliOptions {
    std::optional<std::filesystem::path> config;
    std::optional<std::string> preset;
    std::optional<std::filesystem::path> out;
    std::optional<int> formatRow;  // a row of output::kFormatRows
    // The rows after the first of a list ("--format jpg,png"): each source is written in
    // every one of them too.
    std::vector<int> moreFormatRows;
    std::optional<app::ExistingFilePolicy> policy;
    std::optional<std::string> rename;
    std::optional<int> digits;  // 1..5
    std::optional<int> start;
    bool subfolders = false;
    std::optional<bool> upright;
    bool keepDates = false;
    std::optional<app::ColourProfiles> colourProfiles;
    std::optional<app::MetadataUse> metadata;
    bool keepTree = false;
    std::optional<int> jobs;  // 1 or more
    bool plan = false;        // --plan: say what the run would do, writing nothing
    bool estimate = false;    // --estimate (with --plan): the output bytes too, from a sample
    bool jsonLog = false;     // --log json: one JSON object a line instead of tab-separated
    bool verbose = false;     // --verbose: each line also says what was done to the picture
    bool help = false;
    // Questions answered instead of a run: they need no input.
    bool version = false;
    bool listFormats = false;
    bool listPresets = false;
    std::vector<std::string> inputs;
};

// The arguments after the program name. "--name value" and "--name=value" both work, "-j4"
// and "-j 4" too; "--" ends the options. Throws UsageError.
CliOptions ParseArguments(const std::vector<std::string>& arguments);

// A catalogue row by number or by format code, in any letter case ("png", "J2K");
// a code shared by two rows names the first. Throws UsageError.
int FormatRowFromText(const std::string& text);

// The rows of a --format value: one row or a comma-separated list, no item empty and no two
// writing the same extension. Throws UsageError.
std::vector<int> FormatRowsFromText(const std::string& text);

std::string HelpText();

}  // namespace cli
