#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace platform {

/// A glyph's coverage, white ink: `alpha` row by row, placed `offsetX` right of the pen and
/// `offsetY` below the line's top.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    std::vector<std::uint8_t> alpha;
};

/// The style a face is opened in.
struct FaceStyle {
    int pixelSize = 16;
    bool bold = false;
    bool italic = false;
    friend auto operator<=>(const FaceStyle&, const FaceStyle&) = default;
};

/// One face at one size and style. Layout measures with `advance` and drawing places the
/// bitmaps `render` makes at those same advances.
class FontFace {
public:
    virtual ~FontFace() = default;
    /// Distance from one line's top to the next, in pixels.
    virtual int lineHeight() const = 0;
    virtual int ascent() const = 0;
    /// Pen advance in pixels.
    virtual int advance(char32_t ch) = 0;
    /// False when the face has no outline for it (a blank is then drawn).
    virtual bool render(char32_t ch, GlyphBitmap& out) = 0;
    /// Whether the face has an outline for the character (blank ones such as a space count).
    virtual bool hasGlyph(char32_t ch) {
        GlyphBitmap unused;
        return render(ch, unused);
    }
};

/// The faces of one font family at any size and style.
class FontFamily {
public:
    virtual ~FontFamily() = default;
    /// Opened on first use and kept; none when it cannot be opened.
    virtual FontFace* face(FaceStyle style) = 0;
};

/// The characters of `text` the face has no outline for, each once, in the order they first
/// appear; line breaks and tabs are layout, not glyphs, and are not asked for.
std::u32string missingGlyphs(FontFace& face, std::u32string_view text);

/// The game's type: the face of the family "Noto Sans CJK TC" in `fontsDir`, which is the
/// content's `fonts` folder (NotoSansCJKtc-Regular.otf, and -Bold.otf for bold) or a folder of
/// the whole Noto CJK collections. Each file is read once and its face found once; the bold one
/// only when a bold text asks for it. An error naming the files tried when there is no such
/// font there.
Result<std::unique_ptr<FontFamily>> openGameFont(const std::filesystem::path& fontsDir);

}  // namespace platform
