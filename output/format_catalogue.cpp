/*
 * Finds output format rows by index and derives the file extension a row writes.
 */
#include "output/format_catalogue.h"

#include <cctype>

namespace output {

const FormatRow* FindFormatRow(int index) {
    if (index < 0 || index >= static_cast<int>(kFormatRows.size())) return nullptr;
    return &kFormatRows[static_cast<std::size_t>(index)];
}

std::string WrittenExtension(int index) {
    const FormatRow* row = FindFormatRow(index);
    // Row 0 and bad indexes give an empty extension; row 16 "J2k" gives "j2k".
    if (!row || index == kOriginalFormatRow) return {};
    std::string extension(row->Code());
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace output
