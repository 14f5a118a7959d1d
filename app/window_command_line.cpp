/*
 * Sorts the window program's arguments into help, version, paths and the first unknown option, and
 * builds the help and version texts.
 */
#include "app/window_command_line.h"

#include "app/version.h"

namespace app {

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
    WindowCommandLine line;
    bool optionsEnded = false;
    // The flags do not exclude each other: help and version can both be set, and the caller
    // decides which answers.
    for (const std::string& argument : arguments) {
        // Arguments shorter than two characters, such as a lone '-' or an empty one, count as
        // paths, as does everything after '--'.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (line.unknownOption.empty()) {
            line.unknownOption = argument;
        }
    }
    return line;
}

std::string WindowHelpText() {
    return "Usage: photerra [OPTIONS] [FILE | FOLDER | LIST.mvsl]...\n"
           "\n"
           "Starts the Kelvane Photerra window with the given images in its image list: a\n"
           "folder adds its images as Add Folder does (with its subfolders when the Options\n"
           "say so), an image-list file (.mvsl) the files it lists, an image file itself.\n"
           "\n"
           "  --version          the program's version\n"
           "  -h, --help         this text\n"
           "  --                 every argument after it is a path\n"
           "\n"
           "Qt's own options work too, for example -platform NAME, -style NAME, -reverse.\n"
           "The settings live in ~/.local/share/Kelvane/Photerra/; photerra-cli converts\n"
           "without a window.\n";
}

// Joins the name and version constants of version.h after the executable's name.
std::string WindowVersionText() { return std::string("photerra (") + kProgramName + ") " + kProgramVersion; }

}  // namespace app
