#pragma once

#include <string>
#include <string_view>

namespace zhuxi {

// The one place that spells and composes the progress store's keys. Composed keys are plain
// concatenations, numbers in decimal without sign or leading zeros.
namespace keys {

inline constexpr std::string_view kStoryWay = "StoryWay";
inline constexpr std::string_view kMap = "Map";
inline constexpr std::string_view kFirst = "First";
inline constexpr std::string_view kBgmVolume = "BGMvol";
inline constexpr std::string_view kSeVolume = "Sevol";
inline constexpr std::string_view kFlower = "Flower";
inline constexpr std::string_view kMoreHp1 = "MoreHP1";
inline constexpr std::string_view kMoreHp2 = "MoreHP2";
inline constexpr std::string_view kSayNo = "SayNo";

/// The volumes the title's first run stores.
inline constexpr float kFirstBgmVolume = 0.85f;
inline constexpr float kFirstSeVolume = 0.75f;

/// Speaker object name + scene name + story step + "Talk".
std::string talk(std::string_view speaker, std::string_view scene, int step);
/// Instruction speaker object name + scene name + story step + "Instruct".
std::string instruct(std::string_view speaker, std::string_view scene, int step);
/// Speaker object name + scene name + "Die".
std::string gone(std::string_view speaker, std::string_view scene);
/// Speaker object name + "HaveTalk".
std::string met(std::string_view speaker);
/// "Achievement" + n.
std::string achievement(int n);
/// "DOG" + n.
std::string dog(int n);

}  // namespace keys
}  // namespace zhuxi
