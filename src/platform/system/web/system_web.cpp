#include "platform/system/data_folder.h"

namespace platform {

// The page mounts its IndexedDB-backed folder here before main() runs.
std::optional<std::filesystem::path> defaultDataFolder() {
    return std::filesystem::path("/save");
}

// A page always has its canvas.
bool displayAvailable() {
    return true;
}

}  // namespace platform
