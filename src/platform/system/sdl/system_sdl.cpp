/*
 * Asks SDL for the per-user folder, and judges from environment variables alone, without opening a
 * window, whether one could be shown.
 */
#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/system/data_folder.h"

namespace platform {

std::optional<std::filesystem::path> defaultDataFolder() {
    char* path = SDL_GetPrefPath("BambooCreek", "zhuxi");
    if (!path) {
        return std::nullopt;
    }
    std::filesystem::path result(path);
    SDL_free(path);
    return result;
}

bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A non-empty SDL_VIDEODRIVER decides alone, whatever the display variables say; an empty one
    // counts as unset.
    if (driver && *driver) {
        return std::string_view(driver) != "dummy";
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace platform
