/*
 * Reads dialogue script lines: tells commands from speech, measures and cuts text, and parses
 * numbers and line targets. Strings are UTF-8 but lengths are counted in UTF-16 units, so both
 * counting functions step through the bytes by sequenceLength. No state is kept between calls.
 */
#include "dialogue/script_line.h"

#include <charconv>
#include <limits>

namespace zhuxi::script {
namespace {

// Bytes in the UTF-8 sequence led by `lead`; a stray continuation byte counts alone.
std::size_t sequenceLength(unsigned char lead) {
    // Tested from the highest lead byte down, so each threshold needs no upper bound: 0xE9, which
    // leads "選", fails the first test and gives 3.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

bool isCommand(std::string_view line) {
    return line.find('*') != std::string_view::npos;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = sequenceLength(static_cast<unsigned char>(text[at]));
        units += n == 4 ? 2 : 1;
        at += n;
    }
    return units;
}

// Works on whole characters. Dropping 4 units from "*跳到 12" removes 8 bytes, 1 + 3 + 3 + 1, and
// leaves "12".
std::string dropUtf16Units(std::string_view text, std::size_t units) {
    std::size_t at = 0;
    while (units > 0 && at < text.size()) {
        const std::size_t n = sequenceLength(static_cast<unsigned char>(text[at]));
        // A character beyond the basic plane is two units; dropping half of it drops it all.
        units -= n == 4 && units >= 2 ? 2 : 1;
        at += n;
    }
    // A sequence cut short at the end can carry `at` past the size, where substr would throw.
    return at >= text.size() ? std::string() : std::string(text.substr(at));
}

std::string argument(std::string_view line) {
    return dropUtf16Units(line, 4);
}

std::optional<int> parseDecimal(std::string_view text) {
    std::string_view digits = text;
    // from_chars accepts a minus sign but not a plus, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requires the whole text to be used, so "12a" gives none. Values such as 3000000000 fit the
    // long long but fail the int range.
    if (error != std::errc() || end != digits.data() + digits.size() ||
        value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool isBoyName(std::string_view name) {
    return name == "Boy" || name == "Boy2" || name == "BoyF";
}

bool contains(std::string_view line, std::string_view word) {
    return line.find(word) != std::string_view::npos;
}

// Targets count from 0: in a list of five lines "4" is accepted and "5" is not.
std::optional<int> lineIndex(const std::vector<std::string>& lines, std::string_view text) {
    const std::optional<int> t = parseDecimal(text);
    if (!t || *t < 0 || static_cast<std::size_t>(*t) >= lines.size()) {
        return std::nullopt;
    }
    return t;
}

bool instructMoveKeepsMusic(std::string_view destination) {
    return contains(destination, "Story") || contains(destination, "Street3") ||
           contains(destination, "Night2");
}

}  // namespace zhuxi::script
