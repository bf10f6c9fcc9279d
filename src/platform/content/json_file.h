#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "platform/core/result.h"

namespace platform {

/// Arrays and objects nest at most this deep in a content file.
inline constexpr int kMaxJsonDepth = 64;

/// Reads a content file as JSON, with comments allowed. Errors name the file and, for syntax
/// errors, the line and column.
Result<std::shared_ptr<const nlohmann::json>> readJsonFile(const std::filesystem::path& file,
                                                           std::string_view label);

/// Parses JSON text; `label` names the text in errors.
Result<std::shared_ptr<const nlohmann::json>> parseJson(std::string_view text,
                                                        std::string_view label);

}  // namespace platform
