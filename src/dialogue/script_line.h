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

// The command words. Runners and the script checker name them only through these.
inline constexpr std::string_view kChoice = "*選項";
inline constexpr std::string_view kSpeaker = "*換人";
inline constexpr std::string_view kMove = "*移動";
inline constexpr std::string_view kPoint = "*指示";
inline constexpr std::string_view kCueBoss = "*指Boss";
inline constexpr std::string_view kMainStep = "*主線";
inline constexpr std::string_view kJump = "*跳到";
inline constexpr std::string_view kLeave = "*消失";
inline constexpr std::string_view kAchievement = "*成就";
inline constexpr std::string_view kRefuse = "*拒絕";
inline constexpr std::string_view kFinale = "*結尾";
inline constexpr std::string_view kEndingSlide = "*結局CG";
inline constexpr std::string_view kReset = "*重置";
inline constexpr std::string_view kCentrePause = "*置中暫停";
inline constexpr std::string_view kWorship = "*參拜";
inline constexpr std::string_view kVisit = "*拜訪";
inline constexpr std::string_view kPuppy = "*狗勾";

/// The talk runner's command words, in the order a line is tested for them.
inline constexpr std::array<std::string_view, 10> kTalkWords = {
    kChoice, kSpeaker, kMove, kPoint, kCueBoss, kMainStep, kJump, kLeave, kAchievement, kRefuse};
/// The instruction runner's command words, in the order a line is tested for them.
inline constexpr std::array<std::string_view, 11> kInstructWords = {
    kMove,        kPoint,       kCueBoss, kFinale, kEndingSlide, kReset,
    kCentrePause, kAchievement, kWorship, kVisit,  kPuppy};

}  // namespace zhuxi::script
