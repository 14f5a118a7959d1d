/*
 * Checks that ParseWindowCommandLine sorts arguments into help and version flags, paths and the
 * first unknown option. -h and --version do not stop later paths, "--" makes every later word a
 * path, and unknown options are left out of the paths.
 */
#include "app/window_command_line.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(WindowCommandLine, OptionsAndPaths) {
    struct Case {
        Strings arguments;
        bool help, version;
        Strings paths;
        std::string unknown;
    };
    for (const Case& c : {
             Case{{}, false, false, {}, ""},
             Case{{"a.jpg", "folder/", "-"}, false, false, {"a.jpg", "folder/", "-"}, ""},
             Case{{"--version", "a.jpg"}, false, true, {"a.jpg"}, ""},
             Case{{"x", "-h"}, true, false, {"x"}, ""},
             Case{{"--", "--help", "-odd.png"}, false, false, {"--help", "-odd.png"}, ""},
             Case{{"-q", "--zoom", "b.png"}, false, false, {"b.png"}, "-q"},
         }) {
        const app::WindowCommandLine line = app::ParseWindowCommandLine(c.arguments);
        EXPECT_EQ(line.help, c.help) << c.arguments.size();
        EXPECT_EQ(line.version, c.version) << c.arguments.size();
        EXPECT_EQ(line.paths, c.paths);
        EXPECT_EQ(line.unknownOption, c.unknown);
    }
}

}  // namespace
