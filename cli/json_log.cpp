/*
 * Turns text and log rows into JSON for the JSON log. JsonString walks the text byte by byte,
 * deciding escapes as Printable does but writing them in JSON's forms, and uses Utf8SequenceLength
 * to tell well-formed sequences from stray bytes. JsonLogLine builds one object from those
 * strings.
 */
#include "cli/json_log.h"

#include <cstdio>
#include <system_error>

#include "cli/printable.h"

namespace cli {
namespace {

void AppendCode(std::string& out, unsigned code) {
    char buffer[8];
    // Six characters and the terminator fit the buffer, since every code passed here is at most
    // 0xDCFF.
    std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
    out += buffer;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n' || c == '\t' || c == '\r' || c == '\b' || c == '\f') {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\b' ? "\\b" : "\\f";
            ++i;
        } else if (c < 0x80) {
            AppendCode(out, c);  // the other controls and DEL
            ++i;
        } else if (const std::size_t length = Utf8SequenceLength(text, i); length == 0) {
            AppendCode(out, 0xDC00 + c);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            AppendCode(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out + '"';
}

std::string JsonLogLine(const std::string& source, const output::LogRow& row, bool detail) {
    std::string bytes = "null";
    std::error_code error;
    // bytes stays null unless the row wrote a file and that file's size can still be read.
    if (row.WroteFile())
        if (const std::uintmax_t size = std::filesystem::file_size(row.path, error); !error)
            bytes = std::to_string(size);
    // Whole numbers only: a decimal point from printf would follow the locale.
    const long long ms = (static_cast<long long>(row.elapsed.count()) + 500) / 1000;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%lld.%03lld", ms / 1000, ms % 1000);
    return "{\"source\":" + JsonString(source) + ",\"output\":" + JsonString(row.path.string()) +
           ",\"name\":" + JsonString(row.outputName) + ",\"status\":" + JsonString(output::StatusName(row.status)) +
           ",\"reason\":" + JsonString(row.reason) + ",\"bytes\":" + bytes + ",\"seconds\":" + seconds +
           (detail ? ",\"detail\":" + JsonString(row.detail) : std::string()) + "}";
}

}  // namespace cli
