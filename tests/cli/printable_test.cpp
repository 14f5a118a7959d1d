/*
 * Checks cli::Printable against a table of inputs and their expected forms. Ordinary text and
 * well-formed multi-byte UTF-8 pass through unchanged. Tabs, line breaks, escape, NUL, other
 * control bytes, backslashes and malformed or cut-off byte sequences become backslash escapes.
 */
#include "cli/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesWhatWouldBreakALineOrDriveTheTerminal) {
    struct Case {
        std::string in, out;
    };
    // The NUL case is built with an explicit length of 8 because constructing a string from the
    // literal alone would stop at the NUL byte.
    const Case cases[] = {
        {"plain name.jpg", "plain name.jpg"},
        {"tab\there", "tab\\there"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"\x1b[31mred", "\\e[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},  // é € 📷 kept
        {"c1\xc2\x9b"
         "31m",
         "c1\\u009B31m"},
        {"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},
        {"cut \xe2\x82", "cut \\xE2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
    };
    // Streaming the expected text makes a failure name the case it came from.
    for (const Case& c : cases) EXPECT_EQ(cli::Printable(c.in), c.out) << c.out;
}

}  // namespace
