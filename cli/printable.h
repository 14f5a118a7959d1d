#pragma once

#include <string>
#include <string_view>

namespace cli {

// Text safe to print on one line of a terminal or of the tab-separated log: control characters
// (tab, line breaks, escape sequences, the C1 range) and bytes that are not UTF-8 become
// backslash escapes (\t, \n, \r, \e, \xHH, \u0085), and a backslash itself becomes \\, so every
// printed name can be told apart and read back. Everything else is kept as it is.
std::string Printable(std::string_view text);

// Length of the well-formed UTF-8 sequence starting at text[i] (shortest form, no surrogates),
// or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace cli
