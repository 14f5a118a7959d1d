#pragma once

#include <string>
#include <string_view>

#include "output/message_log.h"

namespace cli {

// Text as a JSON string with its quotes. Quotes, backslashes and control characters are
// escaped (\", \\, \n, \t, \r, \b, \f, \u00XX; also DEL and the C1 range, which some terminals
// obey); bytes that are not UTF-8, as a file name may hold, become \uDC80..\uDCFF, the lone
// surrogates by which Python's surrogateescape gives back the original bytes. Everything else
// is kept as it is, so the line is valid UTF-8.
std::string JsonString(std::string_view text);

// One file of a run as one line of JSON (without the line break): "source" the input as
// listed, "output" the full path written (or that would have been), "name" the output name
// as the tab log shows it, "status" Save, Overwrite, Skip, File Exists, Skip or Error,
// "reason" why it failed (empty otherwise), "bytes" the size of the file written (null when
// none was), "seconds" the time the file's work took; with `detail`, also "detail", what was
// done to the picture besides the chain.
std::string JsonLogLine(const std::string& source, const output::LogRow& row, bool detail = false);

}  // namespace cli
