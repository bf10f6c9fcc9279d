#include "platform/content/json_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace platform {
namespace {

std::string lineAndColumn(std::string_view text, std::size_t byte) {
    // nlohmann reports the byte after the offending character; name the character itself.
    byte = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;  // count characters, not UTF-8 continuation bytes
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

Result<std::shared_ptr<const nlohmann::json>> parseJson(std::string_view text,
                                                        std::string_view label) {
    try {
        auto doc = std::make_shared<nlohmann::json>(
            nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                  /*ignore_comments=*/true));
        return std::shared_ptr<const nlohmann::json>(std::move(doc));
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // Drop the library's own prefix "[json.exception.parse_error.101] parse error at ...: ".
        if (const std::size_t colon = what.find(": ", what.find("parse error"));
            colon != what.npos) {
            what = what.substr(colon + 2);
        }
        return Error{std::string(label) + ":" + lineAndColumn(text, e.byte) + ": " + what};
    }
}

Result<std::shared_ptr<const nlohmann::json>> readJsonFile(const std::filesystem::path& file,
                                                           std::string_view label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Error{std::string(label) + ": cannot be read"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseJson(text.str(), label);
}

}  // namespace platform
