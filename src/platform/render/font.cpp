/*
 * Walks the text once, a set of the characters already asked about keeping a repeated one from
 * costing the face a second lookup.
 */
#include "platform/render/font.h"

#include <set>

namespace platform {

std::u32string missingGlyphs(FontFace& face, std::u32string_view text) {
    std::u32string missing;
    std::set<char32_t> asked;
    for (char32_t ch : text) {
        if (ch == U'\n' || ch == U'\r' || ch == U'\t' || !asked.insert(ch).second) {
            continue;
        }
        if (!face.hasGlyph(ch)) {
            missing += ch;
        }
    }
    return missing;
}

}  // namespace platform
