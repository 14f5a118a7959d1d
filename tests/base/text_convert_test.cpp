/*
 * Pins the number parsing and formatting rules of the base text conversions, including the exact
 * ConvertError messages.
 */
#include "base/text_convert.h"

#include <gtest/gtest.h>

using namespace base;

TEST(TextConvert, Integers) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -17 "), -17);
    EXPECT_EQ(StrToInt("+3"), 3);
    // A leading $ or 0x reads hexadecimal, so $FF gives 255 and 0x10 gives 16.
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    // Values past the 32-bit range, blanks, partial numbers and inner spaces are refused rather
    // than cut short.
    for (const char* bad : {"", " ", "1.5", "12a", "2147483648", "-", "$", "1 2", "99999999999999999999"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("'") + bad + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}

TEST(TextConvert, Floats) {
    EXPECT_DOUBLE_EQ(StrToFloat("1.7"), 1.7);
    EXPECT_DOUBLE_EQ(StrToFloat(" -2e3 "), -2000.0);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    // Only a dot marks decimals, and not-a-number, infinities, overflow and hexadecimal floats are
    // refused.
    for (const char* bad : {"", "abc", "1,5", "nan", "inf", "1e999", "0x1p3"}) {
        try {
            StrToFloat(bad);
            ADD_FAILURE() << bad;
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("'") + bad + "' is not a valid floating point value");
        }
    }
}

TEST(TextConvert, ShortestGeneralFloatForm) {
    struct Case {
        double value;
        const char* text;
    };
    // At most 15 significant digits are kept. From 1E15 up and below 0.00001 the exponent form is
    // used, with a capital E and no plus sign or padding.
    for (const Case& c : {Case{1, "1"}, Case{1.5, "1.5"}, Case{0, "0"}, Case{-0.25, "-0.25"}, Case{100, "100"},
                          Case{0.1, "0.1"}, Case{1.7, "1.7"}, Case{0.00001, "0.00001"}, Case{0.000001, "1E-6"},
                          Case{123456789012345.0, "123456789012345"}, Case{1e15, "1E15"}, Case{2.5e20, "2.5E20"},
                          Case{1.0 / 3.0, "0.333333333333333"}})
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}
