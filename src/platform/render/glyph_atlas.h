#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/render_device.h"

namespace platform {

/// A glyph packed into an atlas page: where its ink is and where it sits from the pen.
struct AtlasGlyph {
    Texture* page = nullptr;  // none for a glyph without ink (a space)
    PixelRect area;
    int offsetX = 0;
    int offsetY = 0;
};

/// Glyphs rendered once each (per face style) into shared textures, so that text is drawn
/// from a few textures and nothing is rasterised per frame.
class GlyphAtlas {
public:
    explicit GlyphAtlas(RenderDevice& device, int pageSize = 1024);

    /// The glyph in `face` (opened as `style`); none when the device failed (logged by caller).
    const AtlasGlyph* glyph(FontFace& face, const FaceStyle& style, char32_t ch);

    /// How many glyphs have been rasterised so far.
    std::size_t rasterised() const { return rasterised_; }
    /// How many pages (textures of pageSize x pageSize) the glyphs take.
    std::size_t pageCount() const { return pages_.size(); }
    const std::string& lastError() const { return device_.lastError(); }

private:
    struct Key {
        FaceStyle style;
        char32_t ch;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    bool reserve(int w, int h, PixelRect& out);

    RenderDevice& device_;
    int pageSize_;
    std::vector<std::shared_ptr<Texture>> pages_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::map<Key, AtlasGlyph> glyphs_;
    std::size_t rasterised_ = 0;
    std::vector<Rgba8> scratch_;
};

}  // namespace platform
