#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// Whether a command line holds `word`: words are found anywhere in the line.
bool contains(std::string_view line, std::string_view word);
/// The index of a line of `lines` written in `text` (a jump or choice target); none when it is
/// not a decimal integer or not an index of the list.
std::optional<int> lineIndex(const std::vector<std::string>& lines, std::string_view text);
/// An instruction move into such a scene keeps the music playing.
bool instructMoveKeepsMusic(std::string_view destination);

/// The talk runner's command words, in the order a line is tested for them.
inline constexpr std::array<std::string_view, 10> kTalkWords = {
    "*選項", "*換人", "*移動", "*指示", "*指Boss", "*主線", "*跳到", "*消失", "*成就", "*拒絕"};
/// The instruction runner's command words, in the order a line is tested for them.
inline constexpr std::array<std::string_view, 11> kInstructWords = {
    "*移動",     "*指示", "*指Boss", "*結尾", "*結局CG", "*重置",
    "*置中暫停", "*成就", "*參拜",   "*拜訪", "*狗勾"};

}  // namespace zhuxi::script
