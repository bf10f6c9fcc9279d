#pragma once

#include <filesystem>
#include <string>

namespace platform {
class Log;
class World;
}  // namespace platform

namespace zhuxi {

/// Program settings of the front end: the pages the settings panel's two links open. They are
/// read from the content's settings file, "resources/Settings/Links.json"; a link without a page
/// opens nothing.
struct FrontendSettings {
    /// The maker's album (the settings panel's `list` link, 作者相簿).
    std::string photoPageUrl;
    /// The maker's page (the settings panel's `FB` link, 作者粉專).
    std::string socialPageUrl;
};

/// The settings file of the content folder `contentDir`:
///
///     {"photoPage": "about.html#album", "socialPage": "https://..."}
///
/// Each page is an https address, used as it is, or a file of the content's resources folder
/// (no "..", no absolute path), opened as a file address there. A bad value or a value of
/// another kind is logged and leaves that link without a page; without the file both links have
/// none.
FrontendSettings readFrontendSettings(const std::filesystem::path& contentDir, platform::Log& log);

/// The world's `FrontendSettings` service, else settings without pages.
const FrontendSettings& frontendSettings(const platform::World& world);

}  // namespace zhuxi
