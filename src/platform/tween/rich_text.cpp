/*
 * Splits a tagged string once into tokens, each a tag or a single visible character, and answers
 * length and prefix questions from them. At each position the constructor tries parseTag() first
 * and falls back to nextChar(), so whatever fails as a tag becomes visible text. Tokens hold byte
 * offsets into the object's own copy of the string, from which prefix() and commonPrefix() take
 * the exact source bytes.
 */
#include "platform/tween/rich_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace platform {
namespace {

// Tokens store a tag as its index here, so kTagTakesValue must keep the same order.
constexpr std::array<std::string_view, 4> kTagNames = {"b", "i", "color", "size"};
// Tags that carry a value after '=' (the others must not).
constexpr std::array<bool, 4> kTagTakesValue = {false, false, true, true};

struct ParsedTag {
    bool closing;
    int tag;
    std::size_t size;
};

std::optional<ParsedTag> parseTag(std::string_view s) {
    const std::size_t end = s.find('>');
    if (s.size() < 3 || s[0] != '<' || end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view inner = s.substr(1, end - 1);
    const bool closing = inner.starts_with('/');
    if (closing) {
        inner.remove_prefix(1);
    }
    const std::size_t eq = inner.find('=');
    const std::string_view name = inner.substr(0, eq);
    for (std::size_t i = 0; i < kTagNames.size(); ++i) {
        if (name != kTagNames[i]) {
            continue;
        }
        const bool hasValue = eq != std::string_view::npos;
        const bool valueOk =
            closing ? !hasValue
                    : hasValue == kTagTakesValue[i] && (!hasValue || eq + 1 < inner.size());
        // Refusing a second '<' turns the first into plain text, and the tag that starts at the
        // second is parsed when the constructor gets there.
        if (!valueOk || inner.find('<') != std::string_view::npos) {
            return std::nullopt;
        }
        return ParsedTag{closing, static_cast<int>(i), end + 1};
    }
    return std::nullopt;
}

// Bytes of the UTF-8 sequence starting at s[0] and its UTF-16 width; a malformed byte stands
// alone as one character.
std::pair<std::size_t, int> nextChar(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
    // continuation byte matches no pattern and counts as 1.
    const std::size_t size = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 1;
    if (size > s.size()) {
        return {1, 1};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            return {1, 1};
        }
    }
    return {size, size == 4 ? 2 : 1};
}

}  // namespace

RichText::RichText(std::string_view text) : text_(text) {
    std::size_t pos = 0;
    while (pos < text_.size()) {
        const std::string_view rest = std::string_view(text_).substr(pos);
        if (const auto tag = parseTag(rest)) {
            tokens_.push_back(
                {tag->closing ? Kind::Close : Kind::Open, pos, tag->size, tag->tag, 0});
            pos += tag->size;
            continue;
        }
        const auto [size, units] = nextChar(rest);
        tokens_.push_back({Kind::Char, pos, size, -1, units});
        length_ += units;
        pos += size;
    }
}

std::string RichText::prefix(int units) const {
    std::string out;
    std::vector<const Token*> open;     // written, awaiting their closing tag
    std::vector<const Token*> pending;  // opening tags whose content has not started yet
    int count = 0;
    for (const Token& t : tokens_) {
        if (t.kind == Kind::Char) {
            // Stops at a character too wide for the rest; skipping it would let later, narrower
            // text through.
            if (count + t.units > units) {
                break;
            }
            // Opening tags are written only now that content follows. With a plain "a" and then a
            // bold "bc", prefix(1) has no bold tag, while prefix(2) opens it before "b" and closes
            // it at the end.
            for (const Token* p : pending) {
                out += view(*p);
                open.push_back(p);
            }
            pending.clear();
            out += view(t);
            count += t.units;
            continue;
        }
        if (t.kind == Kind::Open) {
            pending.push_back(&t);
            continue;
        }
        const auto matches = [&t](const Token* o) { return o->tag == t.tag; };
        // Pending tags were opened after every tag in `open`, so searching them first, from the
        // back, pairs the closing tag with the innermost match.
        if (auto p = std::find_if(pending.rbegin(), pending.rend(), matches); p != pending.rend()) {
            pending.erase(std::next(p).base());  // an empty pair shows nothing
        } else if (auto o = std::find_if(open.rbegin(), open.rend(), matches); o != open.rend()) {
            open.erase(std::next(o).base());
            out += view(t);
        } else {
            out += view(t);  // a stray closing tag is the author's text
        }
    }
    for (auto o = open.rbegin(); o != open.rend(); ++o) {
        out += "</";
        out += kTagNames[(*o)->tag];
        out += '>';
    }
    return out;
}

// Tags must match byte for byte but add 0 units. "Hello" and "Help" share 3; the same words after
// color tags with different values share 0.
int RichText::commonPrefix(const RichText& a, const RichText& b) {
    int units = 0;
    const std::size_t n = std::min(a.tokens_.size(), b.tokens_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Token& ta = a.tokens_[i];
        if (ta.kind != b.tokens_[i].kind || a.view(ta) != b.view(b.tokens_[i])) {
            break;
        }
        units += ta.units;
    }
    return units;
}

}  // namespace platform
