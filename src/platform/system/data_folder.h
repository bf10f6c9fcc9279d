#pragma once

#include <filesystem>
#include <optional>

namespace platform {

/// The user's data folder for this game (created if missing), or none when the system has
/// no writable place for it.
std::optional<std::filesystem::path> defaultDataFolder();

/// True when a display is available for a window.
bool displayAvailable();

}  // namespace platform
