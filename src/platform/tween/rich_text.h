#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A UTF-8 string with rich-text tags (`<b>`, `<i>`, `<color=…>`, `<size=…>` and their closing
/// tags), seen as its visible characters. Lengths are UTF-16 code units: a character outside the
/// Basic Multilingual Plane counts 2, every other character 1; tags count 0. Anything between
/// angle brackets that is not one of those tags is visible text.
class RichText {
public:
    explicit RichText(std::string_view text);

    const std::string& text() const { return text_; }
    /// Visible length in UTF-16 code units.
    int length() const { return length_; }
    /// The first `units` of visible text with the tags around them: an opening tag is kept once
    /// a character inside it is, and is then closed at the end; a character wider than what is
    /// left is left out whole.
    std::string prefix(int units) const;
    /// Visible units at the start of both texts, tags and characters alike.
    static int commonPrefix(const RichText& a, const RichText& b);

private:
    enum class Kind { Char, Open, Close };
    struct Token {
        Kind kind;
        std::size_t begin, size;  // bytes in text_
        int tag;                  // for tags: which one
        int units;                // for characters
    };

    std::string_view view(const Token& t) const {
        return std::string_view(text_).substr(t.begin, t.size);
    }

    std::string text_;
    std::vector<Token> tokens_;
    int length_ = 0;
};

}  // namespace platform
