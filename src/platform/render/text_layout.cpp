/*
 * Turns UTF-8 text into styled characters and splits characters into lines that fit a width.
 * parseRichText decodes the text, takes out the tags it understands and stores a complete style
 * with each character left. breakLines knows nothing of styles: it takes the characters and their
 * advances as parallel arrays and returns index spans with widths, so a caller must keep the
 * indices of both in step. The functions keep no state between calls.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/math/number_text.h"

namespace platform {

// Never fails: a bad sequence gives U+FFFD and skips one byte only, so the next character
// survives. The bytes C3 41 give U+FFFD and then 'A'.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80           ? 0
                          : (c >> 5) == 0x6  ? 1
                          : (c >> 4) == 0xE  ? 2
                          : (c >> 3) == 0x1E ? 3
                                             : -1;
        // The last byte of the sequence, at i + extra, must lie inside the text. The added 1 keeps
        // a plain ASCII byte at the very end from being taken for a cut-off one.
        if (extra < 0 || i + std::size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);  // a stray continuation byte or a cut-off sequence
            ++i;
            continue;
        }
        // The mask drops the length bits of the lead byte, leaving 5, 4 or 3 bits for one, two or
        // three extra bytes. E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

namespace {

// Takes a colour name or #rrggbb with an optional aa, in either case and with or without matching
// quotes; anything else gives nullopt, which leaves the tag in the text.
std::optional<Color> parseColor(std::u32string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    std::string s;
    for (char32_t c : v) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        s.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
        {"aqua", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"brown", {0.65f, 0.16f, 0.16f, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},
    };
    for (const Named& n : kNames) {
        if (s == n.name) {
            return n.color;
        }
    }
    if (s.size() != 7 && s.size() != 9) {
        return std::nullopt;
    }
    if (s[0] != '#') {
        return std::nullopt;
    }
    float ch[4] = {1, 1, 1, 1};
    // Reads three pairs for 7 characters and four for 9; without the fourth, alpha stays 1.
    // "#ff8000" gives 1, 128/255 and 0.
    for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        unsigned value = 0;
        const char* first = s.data() + 1 + k * 2;
        const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
        // from_chars stops at the first character that is not a hex digit, so both must have been
        // used: "1g" is refused.
        if (ec != std::errc() || end != first + 2) {
            return std::nullopt;
        }
        ch[k] = float(value) / 255.0f;
    }
    return Color{ch[0], ch[1], ch[2], ch[3]};
}

std::optional<float> parseSize(std::u32string_view v) {
    std::string s;
    for (char32_t c : v) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        s.push_back(static_cast<char>(c));
    }
    float value = 0;
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (parseDecimal(s, value) != NumberParse::Ok || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// A tag left open lasts to the end of the text. With rich false, every character is kept as it is.
std::vector<StyledChar> parseRichText(std::string_view text, const RunStyle& base, bool rich) {
    const std::u32string chars = decodeUtf8(text);
    std::vector<StyledChar> out;
    out.reserve(chars.size());
    // One stack a tag kind: what each open tag replaced.
    std::vector<bool> bolds, italics;
    std::vector<Color> colors;
    std::vector<float> sizes;
    // The style in force now. As each kind has its own stack, tags may cross: in "<b><i></b>" the
    // closing tag ends bold and leaves italic on.
    RunStyle style = base;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (rich && chars[i] == '<') {
            const std::size_t close = chars.find('>', i + 1);
            if (close != std::u32string::npos) {
                const std::u32string_view tag(chars.data() + i + 1, close - i - 1);
                bool taken = true;
                if (tag == U"b") {
                    bolds.push_back(style.bold);
                    style.bold = true;
                } else if (tag == U"/b" && !bolds.empty()) {
                    style.bold = bolds.back();
                    bolds.pop_back();
                } else if (tag == U"i") {
                    italics.push_back(style.italic);
                    style.italic = true;
                } else if (tag == U"/i" && !italics.empty()) {
                    style.italic = italics.back();
                    italics.pop_back();
                } else if (tag.starts_with(U"color=")) {
                    if (const auto c = parseColor(tag.substr(6))) {
                        colors.push_back(style.color);
                        // The tag's alpha is scaled by the base one, so faded text stays faded:
                        // alpha 0.5 over a base of 0.5 gives 0.25.
                        style.color = {c->r, c->g, c->b, c->a * base.color.a};
                    } else {
                        taken = false;
                    }
                } else if (tag == U"/color" && !colors.empty()) {
                    style.color = colors.back();
                    colors.pop_back();
                } else if (tag.starts_with(U"size=")) {
                    if (const auto s = parseSize(tag.substr(5))) {
                        sizes.push_back(style.size);
                        style.size = *s;
                    } else {
                        taken = false;
                    }
                } else if (tag == U"/size" && !sizes.empty()) {
                    style.size = sizes.back();
                    sizes.pop_back();
                } else {
                    taken = false;
                }
                if (taken) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only the '<' of a tag not taken is kept here, and reading goes on right after it. So
        // "<b<i>x" keeps "<b", then takes "<i>" and sets x in italics.
        out.push_back({chars[i], style});
        ++i;
    }
    return out;
}

bool isIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) ||    // radicals
           (c >= 0x3000 && c <= 0x303F) ||    // CJK punctuation
           (c >= 0x3040 && c <= 0x30FF) ||    // kana
           (c >= 0x3100 && c <= 0x312F) ||    // bopomofo
           (c >= 0x3400 && c <= 0x4DBF) ||    // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||    // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||    // vertical forms
           (c >= 0xFF00 && c <= 0xFFEF) ||    // full-width forms
           (c >= 0x20000 && c <= 0x2FA1F) ||  // supplementary ideographs
           c == 0x2026 || c == 0x2014;        // … and —, set between ideographs
}

bool isNoLineStart(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"，。、！？：；」』）〉》】〕〗〙〛｝］、．・ー…‥〜～’”"
        U",.!?:;)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool isNoLineEnd(char32_t c) {
    static constexpr std::u32string_view kOpening = U"「『（〈《【〔〖〘〚｛［‘“([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

namespace {

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// A line may break between a and b (spaces handled by the caller).
bool breakAllowed(char32_t a, char32_t b) {
    // Tested before spaces, so a comma never starts a line even when a space precedes it. Two
    // Latin letters fall through to the last test and stay together.
    if (isNoLineStart(b) || isNoLineEnd(a)) {
        return false;
    }
    if (isSpace(a)) {
        return true;
    }
    return isIdeographic(a) || isIdeographic(b);
}

}  // namespace

// Advances must hold a value for each character. A maxWidth of zero or less breaks at newlines
// only. With advances of 10 and a maxWidth of 35, "ab cd" overflows at c and gives the spans 0 to
// 2 and 3 to 5, each 20 wide.
std::vector<LineSpan> breakLines(const std::u32string& chars, const std::vector<float>& advances,
                                 float maxWidth) {
    std::vector<LineSpan> lines;
    const std::size_t n = chars.size();
    const auto trimmed = [&](std::size_t b, std::size_t e) {
        while (e > b && isSpace(chars[e - 1])) {
            --e;
        }
        return e;
    };
    // Measures the span afresh without its trailing spaces, since the running width counts them
    // and may reach past the break.
    const auto line = [&](std::size_t b, std::size_t e) {
        e = trimmed(b, e);
        float w = 0;
        for (std::size_t k = b; k < e; ++k) {
            w += advances[k];
        }
        return LineSpan{b, e, w};
    };
    const auto skipSpaces = [&](std::size_t k) {
        while (k < n && isSpace(chars[k])) {
            ++k;
        }
        return k;
    };
    std::size_t start = 0;
    float width = 0;
    std::size_t lastBreak = 0;  // a break is allowed before this index; 0: none yet
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = chars[i];
        if (c == '\n') {
            lines.push_back(line(start, i));
            start = i + 1;
            i = start;
            width = 0;
            lastBreak = 0;
            continue;
        }
        if (i > start && breakAllowed(chars[i - 1], c)) {
            lastBreak = i;
        }
        width += advances[i];
        // A space may hang over the edge, as it is trimmed later. The first character of a line is
        // kept however wide it is, so each line takes at least one and the loop moves on.
        if (maxWidth > 0 && width > maxWidth && !isSpace(c) && i > start) {
            // With no allowed break in the line, an overlong word is cut before the character that
            // overflowed.
            std::size_t at = lastBreak > start ? lastBreak : i;
            lines.push_back(line(start, at));
            start = skipSpaces(at);
            // Goes back to the new start, so characters between the break and the overflow are
            // measured again for the next line.
            i = start;
            width = 0;
            lastBreak = 0;
            continue;
        }
        ++i;
    }
    // Empty text still gives one empty line, and a final newline adds one after it: "ab\n" makes
    // two lines.
    if (start < n || lines.empty() || (n > 0 && chars[n - 1] == '\n')) {
        lines.push_back(line(start, n));
    }
    return lines;
}

}  // namespace platform
