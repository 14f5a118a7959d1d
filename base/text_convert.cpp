/*
 * Converts between text and numbers for values the user types: integers in decimal or hexadecimal,
 * plain decimal floats, and doubles printed in a short general form. The throwing readers and the
 * fallback-taking reader all delegate to the Try variants. The Try variants trim surrounding
 * whitespace and return nullopt for anything they refuse, so every entry point accepts the same
 * text.
 */
#include "base/text_convert.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace base {
namespace {

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

std::optional<int> TryStrToInt(const std::string& text) {
    const std::string t = Trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    // Only one sign is taken; a second sign reaches the digit loop and is refused there.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is refused.
    if (i >= t.size()) return std::nullopt;
    long long value = 0;
    for (; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        int digit;
        if (std::isdigit(c))
            digit = c - '0';
        else if (base == 16 && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Stopping once the value passes 2^32 keeps the long long from overflowing on long digit
        // strings; the range checks below make the final decision.
        if (value > 0x1'0000'0000LL) return std::nullopt;
    }
    if (negative) value = -value;
    // Hexadecimal covers the full 32-bit pattern, so $FFFFFFFF is -1.
    if (base == 16 && !negative && value <= 0xFFFF'FFFFLL) return static_cast<int>(static_cast<std::uint32_t>(value));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

int StrToInt(const std::string& text) {
    if (const auto v = TryStrToInt(text)) return *v;
    throw ConvertError("'" + text + "' is not a valid integer value");
}

int StrToIntDef(const std::string& text, int fallback) { return TryStrToInt(text).value_or(fallback); }

std::optional<double> TryStrToFloat(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    // Only plain decimal notation: no hex floats, "inf" or "nan".
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    // strtod must consume the whole trimmed text, so "1.5e" or "1-2" is refused, and an overflow
    // such as "1e999" fails the finiteness test.
    if (end != t.c_str() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

double StrToFloat(const std::string& text) {
    if (const auto v = TryStrToFloat(text)) return *v;
    throw ConvertError("'" + text + "' is not a valid floating point value");
}

std::string FloatToStr(double value) {
    // Both +0 and -0 compare equal to 0.0, so "-0" is never produced.
    if (value == 0.0) return "0";
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.14e", value);  // d.dddddddddddddde±XX: 15 significant digits
    std::string text = digits;
    const std::size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    // Dropping the point leaves the digits with the point understood after the first one; trailing
    // zeros are removed, so 1.5 becomes "15".
    std::string significant = mantissa.substr(0, 1) + mantissa.substr(2);
    while (significant.size() > 1 && significant.back() == '0') significant.pop_back();

    std::string out;
    // Exponents from -5 through 14 are written positionally; all others in scientific form.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            // E.g. 0.00123 has exponent -3: two zeros follow "0.", then "123".
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + significant;
        } else if (static_cast<int>(significant.size()) <= exponent + 1) {
            // E.g. 1500 is "15" with exponent 3, so two zeros are appended.
            out = significant + std::string(static_cast<std::size_t>(exponent + 1) - significant.size(), '0');
        } else {
            // E.g. 12.5 is "125" with exponent 1, split after two digits into "12.5".
            out = significant.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                  significant.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        // E.g. 1e-6 gives "1E-6" with no point, and 1.5e20 gives "1.5E20".
        out = significant.substr(0, 1);
        if (significant.size() > 1) out += "." + significant.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

}  // namespace base
