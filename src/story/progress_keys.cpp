/*
 * Joins name parts into progress store keys without separators; changing a literal here means
 * values saved under the old spelling are no longer found.
 */
#include "story/progress_keys.h"

namespace zhuxi::keys {

// For example, "Mom", "Street2" and 10 give "MomStreet210Talk"; nothing marks where the scene ends
// and the step begins.
std::string talk(std::string_view speaker, std::string_view scene, int step) {
    return std::string(speaker).append(scene).append(std::to_string(step)).append("Talk");
}

std::string instruct(std::string_view speaker, std::string_view scene, int step) {
    return std::string(speaker).append(scene).append(std::to_string(step)).append("Instruct");
}

std::string gone(std::string_view speaker, std::string_view scene) {
    return std::string(speaker).append(scene).append("Die");
}

std::string met(std::string_view speaker) {
    return std::string(speaker).append("HaveTalk");
}

std::string achievement(int n) {
    return "Achievement" + std::to_string(n);
}

std::string dog(int n) {
    return "DOG" + std::to_string(n);
}

}  // namespace zhuxi::keys
