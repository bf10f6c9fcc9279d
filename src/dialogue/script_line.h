#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zhuxi::script {

/// A line containing "*" is a command line.
bool isCommand(std::string_view line);
/// Length in UTF-16 code units: each Chinese character counts 1, characters beyond the basic
/// plane count 2. Lines are UTF-8.
std::size_t utf16Length(std::string_view text);
/// The line without its first `units` UTF-16 code units (the command word and one separator).
std::string dropUtf16Units(std::string_view text, std::size_t units);
/// The command argument: the line without its first four UTF-16 code units, unchanged.
std::string argument(std::string_view line);
/// A whole decimal integer with an optional sign, nothing else; none otherwise.
std::optional<int> parseDecimal(std::string_view text);
/// "Boy", "Boy2" and "BoyF" speak on the right.
bool isBoyName(std::string_view name);

}  // namespace zhuxi::script
