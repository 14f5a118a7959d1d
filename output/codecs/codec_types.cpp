/*
 * Builds the messages a reader throws for a file that does not decode: "The <format> file"
 * followed by what is wrong, with a library's detail appended in brackets once Bracketed has
 * trimmed it and lowered an ordinary leading capital.
 */
#include "output/codecs/codec_types.h"

#include <cctype>

namespace output::codecs {
namespace {

// Trims trailing blanks, then one full stop, then leading blanks; a detail that is empty or only
// blanks gives an empty string, so no brackets appear.
std::string Bracketed(std::string_view detail) {
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.back()))) detail.remove_suffix(1);
    if (!detail.empty() && detail.back() == '.') detail.remove_suffix(1);
    while (!detail.empty() && std::isspace(static_cast<unsigned char>(detail.front()))) detail.remove_prefix(1);
    if (detail.empty()) return {};
    std::string text(detail);
    // "Bogus marker length" reads on as "bogus marker length"; "IDAT: CRC error" keeps its capitals.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    // For example, " Premature end of file.\n" comes back as " (premature end of file)".
    return " (" + text + ")";
}

}  // namespace

std::string CutShortText(std::string_view format) { return "The " + std::string(format) + " file is cut short"; }

std::string DamagedText(std::string_view format, std::string_view detail) {
    return "The " + std::string(format) + " file is damaged" + Bracketed(detail);
}

std::string UnsupportedText(std::string_view format, std::string_view detail) {
    return "The " + std::string(format) + " file uses a feature this program cannot read" + Bracketed(detail);
}

}  // namespace output::codecs
