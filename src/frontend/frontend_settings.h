#pragma once

#include <string>

namespace platform {
class World;
}

namespace zhuxi {

/// Program settings of the front end. The defaults live here and nowhere else; a program that
/// wants other values sets its own copy as a world service.
struct FrontendSettings {
    /// The maker's page on a photo-sharing service (the settings panel's `list` link).
    std::string photoPageUrl = "https://www.instagram.com/";
    /// The maker's page on a social network (the settings panel's `FB` link).
    std::string socialPageUrl = "https://www.facebook.com/";
};

/// The world's `FrontendSettings` service, else the defaults.
const FrontendSettings& frontendSettings(const platform::World& world);

}  // namespace zhuxi
