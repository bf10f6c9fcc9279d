#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace platform {

/// How a run of text looks. `size` is in the text's own units (canvas units for UI text).
struct RunStyle {
    float size = 14;
    bool bold = false;
    bool italic = false;
    Color color = Color::white();
    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct StyledChar {
    char32_t ch = 0;
    RunStyle style;
};

/// Code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

/// The characters of `text` with their styles. With `rich`, the tags <b>, <i>,
/// <color=#rrggbb[aa]> (or a colour name), <size=N> and their closing tags set the style and are
/// not characters; a tag that is not one of these, or closes nothing open, stays as text.
/// A colour tag's alpha is multiplied by the base colour's, so fading a text fades its runs.
std::vector<StyledChar> parseRichText(std::string_view text, const RunStyle& base, bool rich);

/// Breaking classes of the line breaker.
bool isIdeographic(char32_t ch);
/// Closing punctuation: never the first character of a line (，。、！？」』） and the like).
bool isNoLineStart(char32_t ch);
/// Opening marks: never the last character of a line (「『（ and the like).
bool isNoLineEnd(char32_t ch);

/// A line: characters [begin, end) of the text, `width` their advance without trailing spaces.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    float width = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

/// Breaks characters with the given advances into lines no wider than `maxWidth` (no limit when
/// it is not positive). A line feed always breaks. Between ideographs a line may break anywhere;
/// a run of other letters (a Latin word) breaks only at spaces, or inside itself when it alone is
/// wider than a line. Closing punctuation is carried back with the character before it and opening
/// marks go forward with the character after them, unless the line would then hold nothing.
/// Spaces where a line breaks belong to neither line.
std::vector<LineSpan> breakLines(const std::u32string& chars, const std::vector<float>& advances,
                                 float maxWidth);

}  // namespace platform
