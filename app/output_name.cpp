/*
 * Builds output file names: either the source's own name, or the rename text plus a zero-padded
 * running number, then with the output format's extension put in place of the name's. PaddedNumber
 * serves both the run and the Options dialog's example.
 */
#include "app/output_name.h"

#include <algorithm>

#include "base/text_convert.h"

namespace app {
namespace {

std::string RenameSeriesName(std::string text, int widthIndex, std::int64_t number) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return text + PaddedNumber(number, widthIndex) + ".jpg";
}

// A dot at the very start marks a hidden name, not an extension: ".profile" becomes
// ".profile.png", not ".png".
std::string WithExtension(std::string name, std::string_view extension) {
    // rfind takes the last dot, so "a.b.jpg" with "png" becomes "a.b.png"; a name without a dot
    // keeps all of itself and gets the extension appended.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    name += '.';
    name += extension;
    return name;
}

}  // namespace

std::string PaddedNumber(std::int64_t number, int widthIndex) {
    const std::size_t digits = static_cast<std::size_t>(std::clamp(widthIndex, 0, kMaxNumberWidthIndex)) + 1;
    std::string text = std::to_string(number);
    const std::size_t sign = number < 0 ? 1 : 0;
    // The sign is not counted as a digit and the zeros go after it: -7 at width index 2 is one
    // digit short of three, so two zeros give "-007".
    if (text.size() - sign < digits) text.insert(sign, digits - (text.size() - sign), '0');
    return text;
}

std::string RenameExample(const std::string& renameText, int widthIndex, const std::string& startText,
                          std::string_view extension) {
    const std::string name = RenameSeriesName(renameText, widthIndex, base::StrToInt(startText));
    return extension.empty() ? name : WithExtension(name, extension);
}

std::string OutputName(const RunOptions& options, const std::filesystem::path& source, std::string_view extension,
                       std::int64_t runningNumber) {
    std::string name = options.renameSeries
                           ? RenameSeriesName(options.renameText, options.numberWidthIndex, runningNumber)
                           : source.filename().string();
    return extension.empty() ? name : WithExtension(std::move(name), extension);
}

}  // namespace app
