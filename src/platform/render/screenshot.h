#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

/// `folder`/`name`.png for a screenshot named after a scene; none when the name could reach
/// outside the folder or is not a plain file name (empty, ".", "..", slashes, drive colons).
std::optional<std::filesystem::path> screenshotFile(const std::filesystem::path& folder,
                                                    std::string_view name);

}  // namespace platform
