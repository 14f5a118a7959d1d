/*
 * Makes text printable on one terminal line and checks UTF-8. Printable walks the text byte by
 * byte, escaping controls, backslashes, C1 characters and stray bytes. For bytes from 0x80 up it
 * calls Utf8SequenceLength to decide whether a well-formed sequence starts there; if so, it copies
 * that sequence whole.
 */
#include "cli/printable.h"

#include <cstdio>

namespace cli {
namespace {

void AppendHex(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}  // namespace

// Precondition: i is below text.size().
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is not well-formed.
    if (text.size() - i < length) return 0;
    // The lead byte keeps its payload bits (mask 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes). For C3
    // A9: 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9, which is at least 0x80, so the length is 2.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), code points past 0x10FFFF
    // and surrogates.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\t') {
            out += "\\t", ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == '\r') {
            out += "\\r", ++i;
        } else if (c == 0x1B) {
            out += "\\e", ++i;
        } else if (const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text, i) : 0; length == 0) {
            AppendHex(out, "\\x%02X", c);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080..U+009F: C1 controls, which some terminals obey as escape sequences.
            AppendHex(out, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace cli
