#pragma once

#include <string>
#include <vector>

namespace app {

// The command line of the window program once Qt has taken its own options (-platform,
// -style, ...): "--help" and "--version" answer and end; every other argument is a path to
// put in the image list; "--" makes the rest paths even when they start with '-'.
struct WindowCommandLine {
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
    std::string unknownOption;  // the first argument that looks like an option and is none
};

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

std::string WindowHelpText();
// "photerra (Kelvane Photerra) VERSION".
std::string WindowVersionText();

}  // namespace app
