#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Number text for every build: the web toolchain's standard library has no floating-point
// std::from_chars/std::to_chars and no std::bit_cast.

enum class NumberParse { Ok, Invalid, OutOfRange };

/// Reads the whole of `text` as a decimal number, in the form std::from_chars reads
/// ([-]digits[.digits][e[+|-]digits], or "inf"/"nan"), whatever the C locale is.
NumberParse parseDecimal(std::string_view text, double& value);
NumberParse parseDecimal(std::string_view text, float& value);

/// `value` with exactly `decimals` digits after the point ("1.500000").
std::string formatFixed(double value, int decimals);

/// The shortest text that reads back as exactly `value`, as std::to_chars writes it: fixed or
/// scientific, whichever is shorter ("1500", "0.1", "1e+20").
std::string formatShortest(float value);

/// The bits of a float, for comparisons where -0.0 differs from 0.0 and a NaN equals itself.
std::uint32_t floatBits(float value);
float floatFromBits(std::uint32_t bits);

}  // namespace platform
