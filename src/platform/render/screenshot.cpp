/*
 * Turns a name into the path of a .png directly inside a folder, refusing an unfit name instead of
 * altering it.
 */
#include "platform/render/screenshot.h"

#include <algorithm>

namespace platform {

std::optional<std::filesystem::path> screenshotFile(const std::filesystem::path& folder,
                                                    std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    const bool unsafe = std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, UTF-8 bytes above 0x7f would be negative where char is signed and
        // count as control characters.
        return c == '/' || c == '\\' || c == ':' || c == '\0' ||
               static_cast<unsigned char>(c) < 0x20;
    });
    if (unsafe) {
        return std::nullopt;
    }
    return folder / (std::string(name) + ".png");
}

}  // namespace platform
