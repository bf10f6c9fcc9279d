/*
 * Converts between numbers and text with the C library, while hiding the C locale from callers.
 * Parsing first checks the text against a strict grammar, because strtod alone would also take
 * spaces, hex or a leading '+', then swaps in the locale's decimal point and converts. Formatting
 * goes the other way: it prints with snprintf and puts '.' back. The shortest form is found by
 * trial, printing with more digits until the text reads back as the same float.
 */
#include "platform/math/number_text.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// `lower` must already be in lower case. Only ASCII letters are folded, so the locale has no say.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// The decimal form std::from_chars accepts: no leading '+', no spaces, no hex.
bool isDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (equalsIgnoringCase(rest, "inf") || equalsIgnoringCase(rest, "infinity") ||
        equalsIgnoringCase(rest, "nan")) {
        return true;
    }
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ++digits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Leftover characters fail, an embedded null included, so the C conversion sees all of the
    // text that was checked.
    return i == text.size();
}

// strtod reads the C locale's decimal point, so the text is given that one.
std::string inLocale(std::string_view text) {
    std::string copy(text);
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') {
        for (char& c : copy) {
            if (c == '.') {
                c = point;
            }
        }
    }
    return copy;
}

template <class T, class Convert>
NumberParse parseWith(std::string_view text, T& value, Convert convert) {
    if (!isDecimal(text)) {
        return NumberParse::Invalid;
    }
    const std::string copy = inLocale(text);
    // The C functions set errno on a range error but do not clear it on success, so an old ERANGE
    // would reject a good number. On a range error, such as 1e400 read as a double, `value` keeps
    // what it held.
    errno = 0;
    const T result = convert(copy.c_str());
    if (errno == ERANGE) {
        return NumberParse::OutOfRange;
    }
    value = result;
    return NumberParse::Ok;
}

// snprintf writes the C locale's decimal point; the text always uses '.'.
std::string withPoint(std::string text) {
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') {
        for (char& c : text) {
            if (c == point) {
                c = '.';
            }
        }
    }
    return text;
}

}  // namespace

NumberParse parseDecimal(std::string_view text, double& value) {
    return parseWith(text, value, [](const char* s) { return std::strtod(s, nullptr); });
}

NumberParse parseDecimal(std::string_view text, float& value) {
    return parseWith(text, value, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string formatFixed(double value, int decimals) {
    // The first call only measures, without the terminator; the second writes into a string of
    // that size, its terminator landing on the string's own.
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return withPoint(std::move(text));
}

std::string formatShortest(float value) {
    // NaN must leave early: it equals nothing, so the read-back test below could not succeed, and
    // its text has no exponent to split.
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    // The fewest significant digits that read back as the same float.
    char buffer[32];
    // 12.5 is tried as 1e+01, 1.2e+01 and 1.25e+01, and stops at three digits. Nine digits
    // identify any float, so the loop ends there without a test. Both calls use the same locale,
    // so the point needs no change yet.
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, double(value));
        if (std::strtof(buffer, nullptr) == value) {
            break;
        }
    }
    // Printed again because a loop that ran out leaves the eight-digit text in the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, double(value));
    const std::string scientificC = withPoint(buffer);

    // Split "-d.ddde+XX" into its sign, digits and exponent.
    const bool negative = scientificC[0] == '-';
    const std::size_t e = scientificC.find('e');
    std::string mantissa;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientificC[i] != '.') {
            mantissa.push_back(scientificC[i]);
        }
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    const int exponent = std::atoi(scientificC.c_str() + e + 1);
    const int count = static_cast<int>(mantissa.size());

    std::string scientific = negative ? "-" : "";
    scientific += mantissa[0];
    if (count > 1) {
        scientific += '.';
        scientific.append(mantissa, 1);
    }
    std::snprintf(buffer, sizeof buffer, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += buffer;

    std::string fixed = negative ? "-" : "";
    if (exponent >= count - 1) {
        // A whole number is written exactly, which is as short and nearer than padding zeros.
        std::snprintf(buffer, sizeof buffer, "%.0f", double(std::fabs(value)));
        // The largest floats have 39 digits and are cut to fit the buffer, but even the cut text
        // is longer than the scientific form, so it is not returned.
        fixed += buffer;
    } else if (exponent >= 0) {
        // The point falls inside the digits: "125" with exponent 1 gives "12.5".
        fixed.append(mantissa, 0, static_cast<std::size_t>(exponent + 1));
        fixed += '.';
        fixed.append(mantissa, static_cast<std::size_t>(exponent + 1));
    } else {
        fixed += "0.";
        // Exponent -1 needs no zero after the point (0.1), and -2 needs one (0.05).
        fixed.append(static_cast<std::size_t>(-exponent - 1), '0');
        fixed += mantissa;
    }
    // A tie goes to fixed: 0.001 beats "1e-03" at five characters each, while 100000 loses to
    // "1e+05".
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

std::uint32_t floatBits(float value) {
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer; 1.0f gives 0x3F800000.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace platform
