#pragma once

#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/picture.h"
#include "platform/render/text_layout.h"

namespace platform {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// What to lay out: text in a box of local units (lower left `box.x, box.y`; y up).
struct TextRequest {
    std::string text;
    RunStyle style;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    FloatRect box;
    /// Pixels per local unit on the picture: glyphs are rasterised at size x this.
    float pixelScale = 1;

    friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

/// Whether two requests put the same glyphs in the same places: they may differ in colour.
bool sameLayout(const TextRequest& a, const TextRequest& b);

/// One glyph to draw: a part of an atlas page over a local rectangle.
struct GlyphQuad {
    Texture* page = nullptr;
    PixelRect area;
    FloatRect local;
    Color color;
};

/// Lays text out through the atlas, in local units. Glyph positions use the faces' advances, the
/// same numbers the line breaker measured with. Returns false when a face or the atlas failed.
bool layoutText(const TextRequest& request, FontFamily& fonts, GlyphAtlas& atlas,
                std::vector<GlyphQuad>& out);

/// Glyphs laid out for `from` as `layoutText` would lay them out for `to`, a request of the same
/// layout in another colour, without laying them out again (a fade changes the colour every
/// frame). False when the text's own colour tags keep that from being done here.
bool recolorGlyphs(const TextRequest& from, const TextRequest& to, std::vector<GlyphQuad>& glyphs);

/// Draws laid-out glyphs through `toPlane` and `mapping`, tinted by `tint` (multiplied) and
/// moved by `offset` local units (for outlines).
bool drawGlyphs(RenderDevice& device, const std::vector<GlyphQuad>& glyphs, const Affine& toPlane,
                const PictureMapping& mapping, Vec2 offset = {},
                const Color* replaceColor = nullptr);

}  // namespace platform
