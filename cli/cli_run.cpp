/*
 * Runs the command-line program. It parses the arguments and answers the query options at once;
 * otherwise it starts an offscreen Qt application and hands over to Run. Run lays the command-line
 * options over the stored settings, loads the chosen filter preset and prepares the output folder
 * and input list. It then either prints a plan or runs the batch, whose callbacks feed LogPrinter
 * and ProgressLine, ask about overwrites on the terminal and read the Ctrl-C flag set by
 * OnInterrupt.
 */
#include "cli/cli_run.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "app/startup.h"
#include "cli/cli_config.h"
#include "cli/cli_options.h"
#include "cli/cli_plan.h"
#include "cli/cli_queries.h"
#include "cli/json_log.h"
#include "cli/printable.h"
#include "filters/effects_preset_record.h"
#include "filters/qt_text_raster.h"
#include "filters/watermark_preset_sections.h"
#include "output/batch_engine.h"

namespace cli {
namespace {

// Exit statuses: 0 when every file was written or skipped; 1 when a file failed, the run was
// stopped or standard output failed; 2 for usage and setup errors.
constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;

// The flag is set in the signal handler and read by the batch's cancel callback, which is why it
// is atomic.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

void Say(const std::string& text) { std::cerr << "photerra-cli: " << Printable(text) << '\n'; }

// The log lines on standard output. When they cannot be written (a reader that went away, as
// after "| head -1", or a full disk) the run still finishes its files: printing stops, and the
// failure is said once on standard error and shows in the exit status.
class LogPrinter {
public:
    LogPrinter(bool json, bool verbose) : m_json(json), m_verbose(verbose) {}
    void Print(const std::string& source, const output::LogRow& row) {
        if (m_failed) return;
        // In the tab-separated form each field goes through Printable, so no field can hold a tab
        // or a line break that would shift the columns.
        const std::string line = m_json ? JsonLogLine(source, row, m_verbose) + '\n'
                                        : Printable(row.outputName) + '\t' + Printable(row.sourceName) + '\t' +
                                              Printable(row.StatusText()) +
                                              (m_verbose ? '\t' + Printable(row.detail) : std::string()) + '\n';
        // errno is cleared first so that strerror names the write's own cause, falling back to EIO
        // when the stream set none. Flushing after every line lets a reader see each file's line
        // as soon as it is done.
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0) return;
        m_failed = true;
        Say(std::string("standard output cannot be written (") + std::strerror(errno ? errno : EIO) +
            "): the run goes on without printing its lines");
    }
    // Run reads this at the end, and a failed log turns the exit status to 1.
    bool Failed() const { return m_failed; }

private:
    const bool m_json;
    const bool m_verbose;
    bool m_failed = false;
};

// Qt notes a missing runtime folder, which a headless run never needs; the rest goes on to
// Qt's own handler.
QtMessageHandler g_qtHandler = nullptr;
// Only the runtime-folder warning is dropped; every other message goes to the handler that was
// installed before, kept in g_qtHandler.
void QuietQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
    if (g_qtHandler) g_qtHandler(type, context, message);
}

// The one progress line on a terminal, cleared before anything else is printed.
class ProgressLine {
public:
    // The line is drawn only when standard error is a terminal, so a redirected log holds no
    // progress text.
    explicit ProgressLine(int total) : m_total(total), m_shown(::isatty(STDERR_FILENO) == 1) {}
    void Show(int done) {
        if (!m_shown) return;
        // \r returns to the start of the line and ESC [K erases it before redrawing. The
        // percentage uses integer division, so 3 of 8 files shows 37%; with no files it shows 100%
        // instead of dividing by zero.
        std::fprintf(stderr, "\r\033[K%d/%d files (%d%%)", done, m_total, m_total ? 100 * done / m_total : 100);
        std::fflush(stderr);
    }
    void Clear() {
        if (!m_shown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    int m_total;
    bool m_shown;
};

// The prompt policy's question, on the terminal; without one it cannot be answered.
bool AskOverwrite(const std::filesystem::path& target, ProgressLine& progress) {
    if (::isatty(STDIN_FILENO) != 1)
        throw std::runtime_error(target.string() +
                                 " exists and there is no terminal to ask whether to overwrite it "
                                 "(use --policy overwrite or --policy skip)");
    progress.Clear();
    std::cerr << Printable(target.string()) << output::kOverwriteQuestion << " [y/N] " << std::flush;
    std::string answer;
    // End of input counts as no. Only y, Y, yes and Yes mean overwrite; anything else, an empty
    // line included, keeps the file.
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

std::filesystem::path ProgramPath(const char* argv0) {
    std::error_code error;
    // The running binary is read from the Linux /proc link; when that cannot be read, argv[0] is
    // made absolute against the current folder.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : self;
}

// The output folder, created when missing unless `create` is off (a plan writes nothing).
std::filesystem::path ReadyOutputFolder(const std::filesystem::path& folder, bool create) {
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
        throw SetupError("the output folder " + folder.string() + " is a file, not a folder");
    // For a plan the folder is returned as given, even when it does not exist.
    if (!create) return folder;
    // The creation error is not checked; the is_directory test afterwards decides the outcome.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        throw SetupError("the output folder " + folder.string() + " does not exist and cannot be created");
    return folder;
}

int PrintPlan(const output::BatchJob& job, bool estimate) {
    const std::vector<output::PlannedFile> plan = output::PlanBatch(job);
    std::optional<output::PlanEstimate> bytes;
    if (estimate) bytes = output::EstimatePlan(job, plan);
    std::string text;
    for (const std::string& line : PlanLines(plan, job, bytes ? &*bytes : nullptr)) text += line + '\n';
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        Say(std::string("standard output cannot be written (") + std::strerror(errno ? errno : EIO) + ")");
        return kSomeFailed;
    }
    // A plan exits with 1 when any planned file is already marked Error, even though nothing was
    // written.
    const bool fails = std::any_of(plan.begin(), plan.end(), [](const output::PlannedFile& file) {
        return file.row.status == output::LogStatus::Error;
    });
    return fails ? kSomeFailed : kAllDone;
}

int Run(const CliOptions& cli, const std::filesystem::path& program) {
    const std::filesystem::path config =
        cli.config ? *cli.config : std::filesystem::path(app::ConfigFolderFor(program));
    // A mistyped folder would otherwise run on the defaults without a word.
    std::error_code error;
    if (cli.config && !std::filesystem::is_directory(config, error))
        throw UsageError("--config: " + config.string() +
                         (std::filesystem::exists(config, error) ? " is not a folder" : " does not exist"));
    StoredSettings stored = LoadStoredSettings(config);
    for (const std::string& warning : stored.warnings) Say(warning);

    // The job starts from the stored settings, and each option given on the command line replaces
    // one field.
    output::BatchJob job;
    job.options = stored.options;
    if (cli.policy) job.options.existingFilePolicy = *cli.policy;
    if (cli.rename) {
        job.options.renameSeries = true;
        job.options.renameText = *cli.rename;
    }
    // --digits counts from 1 and the stored index from 0, so --digits 3 gives index 2.
    if (cli.digits) job.options.numberWidthIndex = *cli.digits - 1;
    if (cli.start) job.options.startNumber = *cli.start;
    if (cli.subfolders) job.options.includeSubfolders = true;
    job.photo = stored.photo;
    if (cli.upright) job.photo.turnUpright = *cli.upright;
    if (cli.keepDates) job.photo.keepFileDates = true;
    if (cli.colourProfiles) job.photo.colourProfiles = *cli.colourProfiles;
    if (cli.metadata) job.photo.metadata = *cli.metadata;
    if (cli.keepTree) job.options.keepFolderTree = true;
    job.formatRow = cli.formatRow ? *cli.formatRow : stored.formatRow;
    job.moreFormatRows = cli.moreFormatRows;
    job.format = stored.format;
    // Only a --policy given here is checked up front, and not for a plan, which asks nothing. A
    // stored prompt policy meets the same terminal test in AskOverwrite, which throws.
    if (cli.policy == app::ExistingFilePolicy::Prompt && !cli.plan && ::isatty(STDIN_FILENO) != 1)
        throw UsageError("--policy ask needs a terminal to answer on");

    // job.chain.raster points at these locals, so they must outlive RunBatch; they do, because
    // they last until Run returns. The watermark settings start from the font families the raster
    // offers.
    const filters::QtTextRaster raster;
    const output::SerialTextRaster serialRaster(raster);
    job.chain.watermark = filters::WatermarkSettings(raster.Families());
    job.chain.raster = &serialRaster;
    // These parts are bound to the job's effects and watermark records, so loading the preset
    // writes straight into the job.
    filters::EffectsPresetPart effects(job.chain.effects);
    filters::WatermarkPresetPart watermark(job.chain.watermark);
    // Without --preset the name Default is looked up. Any note FindPreset returns is printed.
    const FoundPreset found = FindPreset(config, app::BundledDataFolder(program), cli.preset.value_or("Default"));
    if (!found.note.empty()) Say(found.note);
    const std::filesystem::path& preset = found.filterFile;
    filters::ChainSettings chain;
    try {
        for (const std::string& note :
             filters::PresetStore(preset.parent_path(), effects, watermark).Load(preset, chain))
            Say(note);
    } catch (const std::exception& failure) {
        // A preset asked for by name must be there; the Default one may be damaged, as the
        // window then starts with an empty filter list.
        if (cli.preset) throw SetupError("preset " + preset.string() + ": " + failure.what());
        Say("preset " + preset.string() + ": " + failure.what() + "; the run applies no filters");
    }
    job.chain.list = std::move(chain.list);
    job.chain.params = chain.params;

    job.outputFolder = ReadyOutputFolder(cli.out ? *cli.out : stored.outputFolder, !cli.plan);
    job.sources = CollectInputs(cli.inputs, job.options.includeSubfolders, job.outputFolder, &job.roots);
    // An empty input list is not an error: the run says so and exits with 0.
    if (job.sources.empty()) {
        Say("No files in the list");
        return kAllDone;
    }

    if (cli.plan) return PrintPlan(job, cli.estimate);

    // hardware_concurrency may report 0, hence the floor of 1. Workers never exceed the number of
    // files, so 8 cores and 3 files give 3 workers.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    job.workers = std::min(cli.jobs.value_or(cores), static_cast<int>(job.sources.size()));

    ProgressLine progress(static_cast<int>(job.sources.size()));
    LogPrinter log(cli.jsonLog, cli.verbose);
    output::BatchCallbacks callbacks;
    callbacks.rowStatus = [&](int index, const output::LogRow& row) {
        // Clearing first keeps each log line from being printed after the progress text on the
        // same line.
        progress.Clear();
        log.Print(job.sources[static_cast<std::size_t>(index)], row);
        progress.Show(index + 1);  // rows come in list order, one per output
    };
    callbacks.askOverwrite = [&](const std::filesystem::path& target) { return AskOverwrite(target, progress); };
    callbacks.cancelRequested = [] { return g_interrupted.load(); };
    // The handler is installed only now, so a Ctrl-C during setup still ends the program at once.
    // From here on the flag is read through cancelRequested.
    std::signal(SIGINT, OnInterrupt);
    progress.Show(0);
    const output::BatchSummary summary = output::RunBatch(job, callbacks);
    progress.Clear();

    // The summary goes to standard error, for example "5 written, 1 skipped, 0 failed (output
    // folder out)"; a cancelled run also reports the counts cut short and not started.
    std::string line = std::to_string(summary.written) + " written, " + std::to_string(summary.skipped) + " skipped, " +
                       std::to_string(summary.failed) + " failed";
    if (summary.cancelled)
        line += ", stopped with " + std::to_string(summary.stopped) + " cut short and " +
                std::to_string(summary.notStarted) + " not started";
    Say(line + " (output folder " + job.outputFolder.string() + ")");
    return summary.failed > 0 || summary.cancelled || log.Failed() ? kSomeFailed : kAllDone;
}

}  // namespace

int RunCli(int argc, char** argv) {
    CliOptions cli;
    // A parse error ends the program with status 2 before Qt is started or any settings are read.
    try {
        cli = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        Say(std::string(error.what()) + " (see --help)");
        return kUsage;
    }
    // Query options are checked in this order, so only the first one given is answered, and none
    // of them starts Qt.
    if (cli.help) {
        std::cout << HelpText();
        return kAllDone;
    }
    if (cli.version) {
        std::cout << VersionText() << '\n';
        return kAllDone;
    }
    if (cli.listFormats) {
        std::cout << FormatListText();
        return kAllDone;
    }
    if (cli.listPresets) {
        const std::filesystem::path program = ProgramPath(argv[0]);
        const std::filesystem::path config =
            cli.config ? *cli.config : std::filesystem::path(app::ConfigFolderFor(program));
        for (const std::string& name : PresetNames(config, app::BundledDataFolder(program)))
            std::cout << Printable(name) << '\n';
        return kAllDone;
    }

    // A closed standard output must not end the run: writes to it fail instead, and LogPrinter
    // says so.
    std::signal(SIGPIPE, SIG_IGN);
    // Text for the watermark needs QtGui, never a display. Qt sees none of our arguments.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler is installed before the application object is built, so messages from its
    // construction already pass through QuietQtNotes.
    g_qtHandler = qInstallMessageHandler(QuietQtNotes);
    // QGuiApplication keeps references to its argc and argv, so both must live as long as the
    // application object; they do, as locals of this function.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    // Any exception out of Run, setup errors included, gives status 2; only UsageError adds the
    // --help hint.
    try {
        return Run(cli, ProgramPath(argv[0]));
    } catch (const UsageError& error) {
        Say(std::string(error.what()) + " (see --help)");
        return kUsage;
    } catch (const std::exception& error) {
        Say(error.what());
        return kUsage;
    }
}

}  // namespace cli
