#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/run_options.h"

namespace app {

// The running number of a rename series: each run starts at the start number read once at
// its start, and every image-list entry consumes one number, whether it was written,
// overwritten or skipped. 64 bits, so a start near the int limit cannot overflow.
class RunningNumber {
public:
    explicit RunningNumber(int start) : m_value(start) {}
    std::int64_t Value() const { return m_value; }
    void Next() { ++m_value; }

private:
    std::int64_t m_value;
};

// The number in decimal, zero-padded to widthIndex + 1 digits (width index 0..4; others are
// brought into that range); a longer number is not cut, and a minus sign stays in front.
std::string PaddedNumber(std::int64_t number, int widthIndex);

// The Options dialog's example name: rename text + the start text as a padded number ("007"
// reads as 7) + "." + the extension the selected format writes ("jpg" when it keeps each
// source's own). Throws ConvertError when the start text is not a whole number.
std::string RenameExample(const std::string& renameText, int widthIndex, const std::string& startText,
                          std::string_view extension = "jpg");

// The output file name, without folder, for one source file of a run. With the rename series
// it is rename text + padded running number + ".jpg", otherwise the source's own file name.
// A non-empty extension (without the dot, as the output format writes it) then replaces the
// name's extension, or is appended to a name without one; an empty extension keeps the name,
// so a rename-series name stays ".jpg". The result is always a plain file name: separators in
// the rename text become "_".
std::string OutputName(const RunOptions& options, const std::filesystem::path& source, std::string_view extension,
                       std::int64_t runningNumber);

}  // namespace app
