#include "platform/content/json_file.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/log/log.h"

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

// The byte where arrays and objects first nest deeper than `limit`, or npos. Strings and
// comments are skipped, so brackets inside them do not count.
std::size_t tooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                i += text[i] == '\\' ? 1 : 0;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = std::min(text.find('\n', i), text.size());
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = std::min(text.find("*/", i + 2), text.size()) + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// The library's message without its own prefix "[json.exception.parse_error.101] parse error
// at ...: ", cut so that a huge bad token cannot make a huge message.
std::string messageOf(const nlohmann::json::exception& e) {
    std::string what = e.what();
    if (const std::size_t bracket = what.find("] ");
        what.starts_with("[json.exception.") && bracket != what.npos) {
        what = what.substr(bracket + 2);
    }
    if (const std::size_t colon = what.find(": ", what.find("parse error")); colon != what.npos) {
        what = what.substr(colon + 2);
    }
    return shortened(what, 160);
}

}  // namespace

Result<std::shared_ptr<const nlohmann::json>> parseJson(std::string_view text,
                                                        std::string_view label) {
    const std::string where(label);
    if (const std::size_t deep = tooDeepAt(text, kMaxJsonDepth); deep != text.npos) {
        return Error{where + ":" + lineAndColumn(text, deep + 1) + ": nested deeper than " +
                     std::to_string(kMaxJsonDepth) + " levels"};
    }
    try {
        auto doc = std::make_shared<nlohmann::json>(
            nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                  /*ignore_comments=*/true));
        return std::shared_ptr<const nlohmann::json>(std::move(doc));
    } catch (const nlohmann::json::parse_error& e) {
        return Error{where + ":" + lineAndColumn(text, e.byte) + ": " + messageOf(e)};
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double: the message names the token, so find it.
        std::string position;
        const std::string what = e.what();
        const std::size_t quote = what.find('\'');
        if (quote != what.npos && what.back() == '\'') {
            const std::size_t at = text.find(what.substr(quote + 1, what.size() - quote - 2));
            if (at != text.npos) {
                position = ":" + lineAndColumn(text, at + 1);
            }
        }
        return Error{where + position + ": " + messageOf(e)};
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
