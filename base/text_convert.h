#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace base {

// A typed number that does not convert; the message is the one the user sees.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal with optional sign and surrounding blanks, or hexadecimal with "$" or "0x";
// throws ConvertError "'%s' is not a valid integer value".
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int fallback);
std::optional<int> TryStrToInt(const std::string& text);

// Decimal point ".", optional exponent; throws ConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(const std::string& text);
std::optional<double> TryStrToFloat(const std::string& text);

// Shortest general form with up to 15 significant digits: "1", "1.5", "0", "1E-6".
std::string FloatToStr(double value);

}  // namespace base
