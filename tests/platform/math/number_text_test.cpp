/*
 * Holds the project's number formatting and parsing to the answers of std::to_chars and
 * std::from_chars. Hand-picked values cover the edges, random ones cover the range between, and a
 * round trip ties the two directions together by comparing bit patterns. Parsing is stricter than
 * the standard in one way: the text must be a number from its first character to its last.
 */
#include "platform/math/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using platform::NumberParse;

// The standard library's answers, which the helpers must give on every build.
std::string standardShortest(float value) {
    // Without a format or precision, std::to_chars gives the shortest text that reads back as the
    // same float. It writes no terminating zero, so the string is built from the returned end.
    std::array<char, 64> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

std::string standardFixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so 400 leaves room for the sign, the
    // point and the few decimals asked for here.
    std::array<char, 400> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    return std::string(buffer.data(), end);
}

TEST(NumberText, ShortestMatchesTheStandardLibrary) {
    // The list mixes sizes where plain and exponent notation change over with edge values: 1e-45f
    // reads as the smallest subnormal, and -0.0f must keep its sign.
    const float cases[] = {1500,        200,        0.1f,       -0.5f,    1e20f,  1e-20f,
                           123456789.f, 1e7f,       1e6f,       100000,   0.001f, 0.0001f,
                           3.14159f,    -2.5e-8f,   1e-45f,     3e38f,    0.0f,   -0.0f,
                           1.0f / 3,    16777216.f, 1234.5678f, 959.999f, 1e+15f, 1e16f};
    for (const float value : cases) {
        EXPECT_EQ(platform::formatShortest(value), standardShortest(value)) << value;
    }
    // Random bit patterns reach all exponents evenly, which evenly spread values would not.
    // Infinities and NaNs among them are skipped and checked by name below.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const float value = platform::floatFromBits(bits(random));
        if (std::isfinite(value)) {
            ASSERT_EQ(platform::formatShortest(value), standardShortest(value))
                << "bits " << std::hex << platform::floatBits(value);
        }
    }
    EXPECT_EQ(platform::formatShortest(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(platform::formatShortest(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(platform::formatShortest(std::numeric_limits<float>::quiet_NaN()), "nan");
}

TEST(NumberText, FixedMatchesTheStandardLibrary) {
    // 0.0000005 lies at the halfway point of the sixth decimal, so its rounding hangs on the exact
    // binary value of the double.
    const double cases[] = {0, 1.5, 12.25, 1e-7, 0.0000005, 123456.7890123, 3600.0166666};
    for (const double value : cases) {
        for (const int decimals : {0, 2, 6}) {
            EXPECT_EQ(platform::formatFixed(value, decimals), standardFixed(value, decimals))
                << value << " with " << decimals;
        }
    }
}

TEST(NumberText, ParsesWhatTheStandardLibraryParses) {
    struct Case {
        const char* text;
        NumberParse status;
        double value;
    };
    // std::from_chars would read the 1 of "1 ", "1e" or "1,5" and stop there, whereas here
    // leftover characters make the text Invalid.
    const Case cases[] = {
        {"1.5", NumberParse::Ok, 1.5},     {"-0.25", NumberParse::Ok, -0.25},
        {"10", NumberParse::Ok, 10},       {".5", NumberParse::Ok, 0.5},
        {"5.", NumberParse::Ok, 5},        {"2e3", NumberParse::Ok, 2000},
        {"2E-1", NumberParse::Ok, 0.2},    {"1e+2", NumberParse::Ok, 100},
        {"+1", NumberParse::Invalid, 0},   {" 1", NumberParse::Invalid, 0},
        {"1 ", NumberParse::Invalid, 0},   {"", NumberParse::Invalid, 0},
        {"-", NumberParse::Invalid, 0},    {".", NumberParse::Invalid, 0},
        {"1e", NumberParse::Invalid, 0},   {"1e+", NumberParse::Invalid, 0},
        {"0x10", NumberParse::Invalid, 0}, {"1,5", NumberParse::Invalid, 0},
        {"abc", NumberParse::Invalid, 0},  {"1e999", NumberParse::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a write by a failed parse shows up.
        double value = -99;
        EXPECT_EQ(platform::parseDecimal(c.text, value), c.status) << c.text;
        if (c.status == NumberParse::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
            double standard = 0;
            std::string_view text(c.text);
            std::from_chars(text.data(), text.data() + text.size(), standard);
            EXPECT_EQ(value, standard) << c.text;
        } else {
            EXPECT_EQ(value, -99) << c.text << ": a failed read leaves the value alone";
        }
    }
    double infinite = 0;
    EXPECT_EQ(platform::parseDecimal("-inf", infinite), NumberParse::Ok);
    EXPECT_TRUE(std::isinf(infinite) && infinite < 0);
    // NaN is unequal even to itself, so it cannot sit in the table above, which compares with
    // EXPECT_EQ.
    double nan = 0;
    EXPECT_EQ(platform::parseDecimal("NaN", nan), NumberParse::Ok);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberText, FloatsReadBackExactlyWhatWasWritten) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> positions(-4000, 4000);
    for (int i = 0; i < 5000; ++i) {
        const float value = positions(random);
        float read = 0;
        ASSERT_EQ(platform::parseDecimal(platform::formatShortest(value), read), NumberParse::Ok);
        // Comparing bits is stricter than comparing floats, which would accept 0 for -0.
        ASSERT_EQ(platform::floatBits(read), platform::floatBits(value));
    }
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the range is
    // judged by the type of the output.
    float tooBig = 0;
    EXPECT_EQ(platform::parseDecimal("1e39", tooBig), NumberParse::OutOfRange);
}

TEST(NumberText, FloatBitsTellSignedZerosApart) {
    EXPECT_NE(platform::floatBits(0.0f), platform::floatBits(-0.0f));
    EXPECT_EQ(platform::floatBits(1.0f), 0x3f800000u);
    EXPECT_EQ(platform::floatFromBits(0x3f800000u), 1.0f);
}

}  // namespace
