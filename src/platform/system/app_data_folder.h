#pragma once

#include <filesystem>

namespace platform {

/// The application's data folder of this run (the user's, or the one given on the command line),
/// as a world service: components that write files there (screenshots) find it by type.
struct AppDataFolder {
    std::filesystem::path path;
};

}  // namespace platform
