/*
 * Turns the command-line arguments into CliOptions and supplies the help text. ParseArguments
 * walks the arguments once and dispatches on each option name. It converts values through small
 * helpers that throw UsageError with the option's name and the rejected text. --format values go
 * through FormatRowsFromText, which splits the list and resolves each item with FormatRowFromText
 * against output::kFormatRows. HelpText builds its format table from that same catalogue.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "output/format_catalogue.h"

namespace cli {
namespace {

// Each byte goes through unsigned char before std::tolower, because a negative char value is
// undefined there. The change is byte by byte, so only single-byte letters are lowered.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// std::from_chars reads base-10 digits with an optional leading minus, and accepts no plus sign
// and no spaces. stop != end rejects trailing text such as "4x". A value too large for int comes
// back as an error, not a clamped number. For example, "-j 300" with the range 1 to 256 throws "-j
// needs a whole number from 1 to 256, not \"300\"".
int WholeNumber(const std::string& option, const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"");
    return value;
}

// The match is exact and case-sensitive, so "Ask" is refused.
app::ExistingFilePolicy PolicyFromText(const std::string& text) {
    if (text == "ask") return app::ExistingFilePolicy::Prompt;
    if (text == "overwrite") return app::ExistingFilePolicy::Overwrite;
    if (text == "skip") return app::ExistingFilePolicy::Skip;
    throw UsageError("--policy is ask, overwrite or skip, not \"" + text + "\"");
}

// Case-sensitive like the policy words: only "yes" and "no" are taken.
bool YesOrNo(const std::string& option, const std::string& text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    throw UsageError(option + " is yes or no, not \"" + text + "\"");
}

}  // namespace

int FormatRowFromText(const std::string& text) {
    // A leading digit sends the text down the number path, so "4" is row 4. Text like "2x" then
    // fails as a number instead of being looked up as a code.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return WholeNumber("--format", text, 0, static_cast<int>(output::kFormatRows.size()) - 1);
    const std::string code = Lower(text);
    // The search starts at row 1, so row 0 is reached only by its number. The first row whose
    // lowered code matches wins: "JPG" and "jpg" both find the first row with that code.
    for (std::size_t row = 1; row < output::kFormatRows.size(); ++row)
        if (Lower(std::string(output::kFormatRows[row].Code())) == code) return static_cast<int>(row);
    throw UsageError("--format: no output format has the code \"" + text + "\" (see --help)");
}

std::vector<int> FormatRowsFromText(const std::string& text) {
    std::vector<int> rows;
    std::vector<std::string> items;
    // A split that keeps empty pieces: "jpg,,png" gives "jpg", "", "png", and a trailing comma or
    // an empty value gives an empty last item. The loop below then refuses those. A list that
    // comes back is therefore never empty, which ParseArguments relies on when it takes
    // rows.front().
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    for (const std::string& item : items) {
        if (item.empty()) throw UsageError("--format: an empty item in \"" + text + "\"");
        const int row = FormatRowFromText(item);
        // Row 0 writes each source's own extension, which another row may share for some
        // sources; those outputs meet as a name taken, as a second run would.
        for (const int earlier : rows)
            if (row != output::kOriginalFormatRow && output::WrittenExtension(earlier) == output::WrittenExtension(row))
                throw UsageError("--format: \"" + item + "\" writes ." + output::WrittenExtension(row) +
                                 " files, as an earlier item does");
        rows.push_back(row);
    }
    return rows;
}

// Options and inputs may be mixed in any order. A repeated option overwrites the earlier value,
// and a repeated --format replaces both the first row and the list of further rows.
CliOptions ParseArguments(const std::vector<std::string>& arguments) {
    CliOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // Everything after "--" is an input, even text that starts with a dash.
        if (name == "--") {
            options.inputs.insert(options.inputs.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                  arguments.end());
            break;
        }
        // A lone "-" and any text not starting with a dash is an input.
        if (name.size() < 2 || name[0] != '-') {
            options.inputs.push_back(name);
            continue;
        }
        std::optional<std::string> attached;
        // Only long options split at the first '=', so "--rename=a=b" gives the value "a=b". A
        // short option takes an attached value only for -j: "-j4" becomes "-j" with "4".
        if (name.rfind("--", 0) == 0) {
            if (const std::size_t equals = name.find('='); equals != std::string::npos) {
                attached = name.substr(equals + 1);
                name.erase(equals);
            }
        } else if (name.rfind("-j", 0) == 0 && name.size() > 2) {
            attached = name.substr(2);
            name = "-j";
        }
        // An attached value wins. Otherwise the next argument is consumed whatever it looks like,
        // so "--out --verbose" makes "--verbose" the output folder.
        const auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
            return arguments[++i];
        };
        // Switches refuse an attached value, so "--help=x" is a usage error rather than being
        // ignored.
        const auto flag = [&] {
            if (attached) throw UsageError(name + " takes no value");
        };
        if (name == "-h" || name == "--help") {
            flag();
            options.help = true;
        } else if (name == "--version") {
            flag();
            options.version = true;
        } else if (name == "--list-formats") {
            flag();
            options.listFormats = true;
        } else if (name == "--list-presets") {
            flag();
            options.listPresets = true;
        } else if (name == "--config") {
            options.config = value();
        } else if (name == "--preset") {
            options.preset = value();
            // Checked after the value is taken, so "--preset=" and an empty following argument
            // both fail here.
            if (options.preset->empty()) throw UsageError("--preset needs a name");
        } else if (name == "--out") {
            options.out = value();
            if (options.out->empty()) throw UsageError("--out needs a folder");
        } else if (name == "--format") {
            // Any failure in the list throws before either field changes.
            std::vector<int> rows = FormatRowsFromText(value());
            options.formatRow = rows.front();
            options.moreFormatRows.assign(rows.begin() + 1, rows.end());
        } else if (name == "--policy") {
            options.policy = PolicyFromText(value());
        } else if (name == "--rename") {
            options.rename = value();
        } else if (name == "--digits") {
            // The upper bound comes from app::kMaxNumberWidthIndex, one more than that index, so
            // the digit count follows the stored setting's range.
            options.digits = WholeNumber(name, value(), 1, app::kMaxNumberWidthIndex + 1);
        } else if (name == "--start") {
            // Any int is accepted, negative numbers included, since the whole range is allowed.
            options.start = WholeNumber(name, value(), INT_MIN, INT_MAX);
        } else if (name == "--subfolders") {
            flag();
            options.subfolders = true;
        } else if (name == "--upright") {
            options.upright = YesOrNo(name, value());
        } else if (name == "--icc") {
            const std::string kind = value();
            if (kind != "keep" && kind != "srgb") throw UsageError("--icc is keep or srgb, not \"" + kind + "\"");
            // Exactly two words are valid here, so anything that is not "keep" has already been
            // checked to be "srgb".
            options.colourProfiles = kind == "keep" ? app::ColourProfiles::Keep : app::ColourProfiles::ConvertToSrgb;
        } else if (name == "--metadata") {
            const std::string kind = value();
            if (kind == "remove")
                options.metadata = app::MetadataUse::Remove;
            else if (kind == "keep")
                options.metadata = app::MetadataUse::Keep;
            else if (kind == "keep-no-location")
                options.metadata = app::MetadataUse::KeepWithoutLocation;
            else
                throw UsageError("--metadata is remove, keep or keep-no-location, not \"" + kind + "\"");
        } else if (name == "--keep-dates") {
            flag();
            options.keepDates = true;
        } else if (name == "--verbose") {
            flag();
            options.verbose = true;
        } else if (name == "--plan") {
            flag();
            options.plan = true;
        } else if (name == "--estimate") {
            flag();
            options.estimate = true;
        } else if (name == "--keep-tree") {
            flag();
            options.keepTree = true;
        } else if (name == "--log") {
            const std::string kind = value();
            if (kind != "tab" && kind != "json") throw UsageError("--log is tab or json, not \"" + kind + "\"");
            // "tab" leaves jsonLog false, which is the default anyway.
            options.jsonLog = kind == "json";
        } else if (name == "-j" || name == "--jobs") {
            // Both spellings are reported as "-j" in the error text, with the range 1 to 256.
            options.jobs = WholeNumber("-j", value(), 1, 256);
        } else {
            // Any other dash-led argument lands here, including unknown short forms such as "-x".
            throw UsageError("unknown option " + name);
        }
    }
    // Checked after the whole loop, so the order of --estimate and --plan does not matter.
    if (options.estimate && !options.plan) throw UsageError("--estimate goes with --plan");
    const bool question = options.help || options.version || options.listFormats || options.listPresets;
    // A question such as --help or --list-formats runs without inputs. Every other command line
    // needs at least one input.
    if (!question && options.inputs.empty()) throw UsageError("no input given");
    return options;
}

std::string HelpText() {
    std::string rows;
    // Each row number is right-aligned in three columns after four spaces: row 7 prints as four
    // spaces, two more spaces, then "7". The table is spliced into the text below between the
    // --format lines, so it always lists the catalogue as compiled.
    for (std::size_t row = 0; row < output::kFormatRows.size(); ++row) {
        const std::string number = std::to_string(row);
        rows += "    " + std::string(3 - number.size(), ' ') + number + "  " +
                std::string(output::kFormatRows[row].literal) + "\n";
    }
    return "Usage: photerra-cli [OPTIONS] INPUT...\n"
           "\n"
           "Converts images the way the Kelvane Photerra window would: every input goes through\n"
           "the filter chain of a preset and is written into one output folder in one format.\n"
           "\n"
           "An INPUT is an image file, a folder (its images, as Add Folder takes them) or an\n"
           "image-list file (.mvsl, one path per line). Files are processed in list order.\n"
           "\n"
           "By default everything comes from the configuration folder the window uses\n"
           "(~/.local/share/Kelvane/Photerra/ or $XDG_DATA_HOME/Kelvane/Photerra/): the Default\n"
           "preset (Filters/Default.filter and .Config), the run options and the selected format\n"
           "row of Config.ini, the format settings of Format.dat and the window's output folder.\n"
           "A preset missing there is taken from the installed data. The configuration folder is\n"
           "only read, never written. Each option below overrides one stored value for this run:\n"
           "\n"
           "  --config DIR       the configuration folder to read (it must exist)\n"
           "  --preset NAME      the preset NAME instead of Default\n"
           "  --out DIR          the output folder (created when missing); a folder input that holds\n"
           "                     it leaves it out, so earlier results are not read again\n"
           "  --format ROW|CODE[,ROW|CODE...]\n"
           "                     the output format: a row number or a format code (png, jpg,\n"
           "                     tif, ...; a code shared by two rows names the first):\n" +
           rows +
           "                     A list writes each input in every format listed, from one\n"
           "                     reading and one run of the filters, one line per output; no\n"
           "                     two items may write the same extension\n"
           "  --policy ask|overwrite|skip\n"
           "                     what to do when an output file exists; ask needs a terminal\n"
           "  --rename TEXT      name the outputs TEXT + a running number (+ the format's extension)\n"
           "  --digits N         digits of the running number, 1 to 5\n"
           "  --start N          the first running number (one number per input, skipped or not)\n"
           "  --subfolders       a folder input takes the images of its subfolders too; links to\n"
           "                     folders are not followed (links to files are taken)\n"
           "  --upright yes|no   whether a picture whose file records an orientation (a camera's\n"
           "                     portrait) is turned upright before the filters; stored: yes\n"
           "  --icc keep|srgb    a picture with a colour profile (Adobe RGB, Display P3, a grey\n"
           "                     scan's Gray Gamma 2.2): keep writes the profile into JPEG, PNG,\n"
           "                     TIFF, PSD, JP2, WebP, AVIF, HEIC and JPEG XL files (a grey one\n"
           "                     into grey JPEG, PNG, TIFF and JP2 files) and converts to sRGB\n"
           "                     for the formats that cannot hold one; srgb\n"
           "                     converts every output to sRGB; stored: keep\n"
           "  --metadata remove|keep|keep-no-location\n"
           "                     the EXIF, XMP and IPTC fields of a photograph (camera, date,\n"
           "                     copyright...): left out, or copied into JPEG, PNG, TIFF, WebP,\n"
           "                     AVIF, HEIC and JPEG XL outputs (orientation, size and\n"
           "                     thumbnail corrected; IPTC as XMP in the last four), without\n"
           "                     GPS positions and place names with keep-no-location; with\n"
           "                     keep the output also takes the source's resolution; stored: remove\n"
           "  --keep-dates       each output gets its input's modification time\n"
           "  --keep-tree        an image of a folder input goes to its path below that folder,\n"
           "                     under the output folder (in/2024/a.jpg to OUT/2024/a.jpg), folders\n"
           "                     made as needed; the lines name that path (with --subfolders)\n"
           "  -j N, --jobs N     files in progress at once (default: the number of cores, as far\n"
           "                     as free memory allows); the files, names, statuses and their\n"
           "                     order are those of -j 1\n"
           "  --log tab|json     the lines on standard output: tab-separated (the default, below),\n"
           "                     or one JSON object per input with \"source\" (as listed),\n"
           "                     \"output\" (the full path), \"name\" (as the tab line has it),\n"
           "                     \"status\" (Save, Overwrite, Skip, File Exists, Skip or Error),\n"
           "                     \"reason\", \"bytes\" (of the file written, else null) and\n"
           "                     \"seconds\"; bytes of a name that are not UTF-8 read as \\uDC80-\\uDCFF\n"
           "  --verbose          each line ends with what was done to the picture besides the\n"
           "                     filters, as a fourth column (\"detail\" in JSON): turned upright\n"
           "                     (orientation 6); converted to sRGB from Adobe RGB (1998);\n"
           "                     metadata kept without location; ... (empty when nothing)\n"
           "  --plan             write nothing: read the inputs' headers and print per input the\n"
           "                     output name, the source name, the output size in pixels (? when\n"
           "                     the header is not read, - when nothing is written), what the\n"
           "                     run would do (Save, Overwrite, Ask, File Exists, Skip, Error:)\n"
           "                     and a note (a clash with an earlier file of the run, an output\n"
           "                     that replaces a source), tab-separated, then the totals\n"
           "  --estimate         with --plan, a sixth field: the bytes each output would take,\n"
           "                     and their total. Up to 4 inputs spread over the list are read\n"
           "                     whole and put through the filters, a result over a megapixel\n"
           "                     is reduced to about one, and each is encoded in memory in its\n"
           "                     outputs' formats. A file's estimate is its format's fixed\n"
           "                     bytes (those of a one-pixel picture) plus its output pixels\n"
           "                     times the format's further bytes per pixel over the samples.\n"
           "                     Pictures unlike the sampled ones (smoother, noisier) may take\n"
           "                     half or twice that\n"
           "  --list-formats     every format: its extensions read and written, its --format rows\n"
           "  --list-presets     the preset names --preset takes (with --config: of that folder)\n"
           "  --version          the program's version\n"
           "  -h, --help         this text\n"
           "\n"
           "Output: a progress line on a terminal (standard error), and on standard output one\n"
           "line per input, in list order: output name, source name and status, separated by\n"
           "tabs. The status is Save, Overwrite, Skip (answered no), File Exists, Skip, or\n"
           "Error: and the reason; a failed file does not stop the run. Control characters and\n"
           "backslashes in names are printed escaped (\\t, \\n, \\e, \\xHH, \\\\), so each line\n"
           "stays one line. Ctrl-C stops the run within about a second: files in progress that\n"
           "do not finish in half a second are left unwritten. When standard output cannot be\n"
           "written (a closed pipe, a full disk), the run still converts every file and says so\n"
           "on standard error. An existing file is only replaced by overwrite (or ask answered\n"
           "yes), keeping its permissions, and never when it is write-protected, is an input not\n"
           "read yet, or appeared during the run.\n"
           "\n"
           "When the stored policy asks and no terminal can answer, an existing output file is\n"
           "left alone and its input fails; --policy ask without a terminal is refused.\n"
           "\n"
           "Exit status: 0 every input was written or skipped by the policy; 1 an input failed,\n"
           "the run was stopped or its lines could not be printed; 2 a usage error or a\n"
           "configuration the run cannot start with.\n";
}

}  // namespace cli
