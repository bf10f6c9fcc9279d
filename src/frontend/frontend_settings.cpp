/*
 * Turns the content's links file into the two addresses that the settings panel opens.
 * readFrontendSettings() parses the file and passes each value through pageAddress(), which keeps
 * an https address as it is or checks a resource path and has fileUrl() write it as a file
 * address. Problems are logged rather than thrown on, and the link concerned stays empty.
 * frontendSettings() later hands out the world's copy, or a shared empty one if no such service is
 * set.
 */
#include "frontend/frontend_settings.h"

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace zhuxi {
namespace {

constexpr const char* kSettingsFile = "resources/Settings/Links.json";

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Spaces and the like of a folder name become %XX, so that the address reads back as the path.
std::string fileUrl(const std::filesystem::path& file, const std::string& fragment) {
    std::string url = "file://";
    // The bytes are unsigned because isalnum() must not be given negative values and the shift
    // below needs 0 to 15. A space (0x20) becomes %20, and a '#' in a folder name becomes %23, so
    // it is not taken for the start of the fragment.
    for (const unsigned char c : file.generic_string()) {
        if (std::isalnum(c) || std::string_view("/-._~").find(char(c)) != std::string_view::npos) {
            url += char(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url + fragment;
}

/// The address `value` stands for, or none with the reason in `problem`.
std::optional<std::string> pageAddress(const std::string& value,
                                       const std::filesystem::path& resources,
                                       std::string& problem) {
    if (startsWith(value, "https://")) {
        if (value.find_first_of(" \t\r\n\"<>\\") != std::string::npos) {
            problem = "the address has characters an address cannot hold";
            return std::nullopt;
        }
        return value;
    }
    const std::size_t hash = value.find('#');
    const std::filesystem::path relative(value.substr(0, hash));
    const std::string fragment = hash == std::string::npos ? "" : value.substr(hash);
    bool inside =
        !relative.empty() && relative.is_relative() && value.find(':') == std::string::npos;
    for (const auto& part : relative) {
        inside = inside && part != "..";
    }
    if (!inside) {
        problem = "a page is an https address or a file of the content's resources";
        return std::nullopt;
    }
    // The content folder may be given relative to the working directory, but a file address needs
    // the full path.
    const std::filesystem::path file = std::filesystem::absolute(resources / relative);
    if (!std::filesystem::is_regular_file(file)) {
        problem = "there is no file " + file.string();
        return std::nullopt;
    }
    return fileUrl(file.lexically_normal(), fragment);
}

}  // namespace

FrontendSettings readFrontendSettings(const std::filesystem::path& contentDir, platform::Log& log) {
    FrontendSettings settings;
    const std::filesystem::path file = contentDir / kSettingsFile;
    // A content folder without the file (a test's) has links without pages, which say so when
    // they are used.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return settings;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log.error("settings: cannot read " + file.string() + "; the panel's links open nothing");
        return settings;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off and allow comments in the file. Malformed text
    // then gives a discarded value, which is not an object and so ends in the error below.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false, true);
    if (!json.is_object()) {
        log.error("settings: " + file.string() + " is not a JSON object");
        return settings;
    }
    // A key that fails leaves its address empty and does not keep the other from being read.
    const auto read = [&](const char* key, std::string& out) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            log.error("settings: " + file.string() + " has no \"" + key + "\" text");
            return;
        }
        std::string problem;
        if (auto address = pageAddress(it->get<std::string>(), contentDir / "resources", problem)) {
            out = *address;
        } else {
            log.error("settings: " + file.string() + " \"" + key + "\": " + problem);
        }
    };
    read("photoPage", settings.photoPageUrl);
    read("socialPage", settings.socialPageUrl);
    return settings;
}

const FrontendSettings& frontendSettings(const platform::World& world) {
    static const FrontendSettings none;
    const FrontendSettings* set = world.service<FrontendSettings>();
    return set ? *set : none;
}

}  // namespace zhuxi
