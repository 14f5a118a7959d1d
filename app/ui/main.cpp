/*
 * Program entry: answers --help and --version before any setup, prepares folders and default
 * filters, then creates the application and parses the command line again. After installing the
 * image-open dialog it shows start-up notes, creates the windows, lists the command-line paths and
 * runs the event loop. The exit code is 1 for failed setup, 2 for an unknown option, and 0
 * otherwise, even after an exception was reported.
 */
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "app/ui/application.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "app/window_command_line.h"
#include "base/heap_policy.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "imagelist/ui/image_list_panel.h"
#include "preview/ui/open_image_dialog.h"

namespace {

std::filesystem::path ProgramPath(const char* argv0) {
    std::error_code error;
    // On Linux /proc/self/exe gives the running executable; on error argv[0] is made absolute
    // against the current directory.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
    base::KeepHeapTight();
    // Asked in a terminal, perhaps without a display: answered before anything is set up.
    const app::WindowCommandLine asked = app::ParseWindowCommandLine({argv + 1, argv + argc});
    if (asked.help || asked.version) {
        // Only the version text gets a trailing newline added; the help text is printed as it is.
        std::fputs((asked.help ? app::WindowHelpText() : app::WindowVersionText() + '\n').c_str(), stdout);
        return 0;
    }

    const std::filesystem::path program = ProgramPath(argv[0]);
    std::vector<std::string> notes;
    try {
        // The notes are held until the application object exists below, and then each one is
        // shown.
        notes = app::InitialiseFolders(program);
        app::InstallDefaultFilters(app::BundledDataFolder(program), base::ProjectDir().ConfigFolder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "photerra: %s\n", error.what());
        return 1;
    }

    // Qt takes its own options out of argv; what is left are the paths to open.
    app::PhoterraApplication application(argc, argv);
    // Unknown options are checked only in this second pass, after Qt has removed its own, so Qt
    // options are not rejected.
    const app::WindowCommandLine line = app::ParseWindowCommandLine({argv + 1, argv + argc});
    if (!line.unknownOption.empty()) {
        std::fprintf(stderr, "photerra: unknown option %s (see --help)\n", line.unknownOption.c_str());
        return 2;
    }
    // folder is in-out: it is updated only when the dialog is accepted; a cancel returns an empty
    // list and leaves folder unchanged.
    base::SetImageFilesDialog([](QWidget* parent, QString& folder) {
        preview::OpenImageDialog dialog(parent, folder);
        if (dialog.exec() != QDialog::Accepted) return QStringList();
        folder = dialog.directory().absolutePath();
        return dialog.selectedFiles();
    });
    for (const std::string& note : notes) base::ShowException(nullptr, QString::fromStdString(note));
    try {
        // The window set lives for the whole event loop and is reached through Windows().
        app::WindowSet windows;
        app::Windows().Form1->show();
        app::Windows().Form1->ImageListSide().AddPaths(line.paths);
        application.exec();
    } catch (const std::exception& error) {
        base::ShowException(nullptr, QString::fromStdString(error.what()));
    } catch (...) {
        // Exceptions not derived from std::exception are reported with empty text.
        base::ShowException(nullptr, QString());
    }
    return 0;
}
