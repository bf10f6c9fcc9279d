/*
 * Looks a glyph up by style and character and, on a miss, renders it, finds it room and uploads
 * it. Room is handed out left to right along shelves, and only the last shelf of the last page is
 * open. The upload relies on that: it goes to the last page, where the reserved area lies.
 */
#include "platform/render/glyph_atlas.h"

namespace platform {
namespace {
constexpr int kPadding = 1;  // clear texels between glyphs so that filtering never bleeds
}

GlyphAtlas::GlyphAtlas(RenderDevice& device, int pageSize) : device_(device), pageSize_(pageSize) {}

bool GlyphAtlas::reserve(int w, int h, PixelRect& out) {
    const int pw = w + kPadding, ph = h + kPadding;
    if (pw > pageSize_ || ph > pageSize_) {
        return false;
    }
    // With 1024-texel pages a glyph 20 wide takes 21, so a shelf holds 48 of them (1008) and the
    // 49th starts a new one.
    if (!pages_.empty() && shelfX_ + pw > pageSize_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (pages_.empty() || shelfY_ + ph > pageSize_) {
        std::shared_ptr<Texture> page =
            device_.createTexture(pageSize_, pageSize_, TextureUse::Static, true);
        if (!page) {
            return false;
        }
        // One clear row for every row of the page.
        const std::vector<Rgba8> clear(std::size_t(pageSize_), Rgba8{255, 255, 255, 0});
        if (!device_.updateTexture(*page, {0, 0, pageSize_, pageSize_}, clear.data(), 0)) {
            return false;
        }
        pages_.push_back(std::move(page));
        shelfX_ = shelfY_ = shelfHeight_ = 0;
    }
    out = {shelfX_ + kPadding, shelfY_ + kPadding, w, h};
    shelfX_ += pw;
    shelfHeight_ = std::max(shelfHeight_, ph);
    return true;
}

const AtlasGlyph* GlyphAtlas::glyph(FontFace& face, const FaceStyle& style, char32_t ch) {
    const Key key{style, ch};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return &it->second;
    }
    GlyphBitmap bitmap;
    ++rasterised_;
    AtlasGlyph g;
    // A glyph without ink takes no room but is still stored below, so it is rendered once too.
    if (face.render(ch, bitmap) && bitmap.width > 0) {
        PixelRect area;
        if (!reserve(bitmap.width, bitmap.height, area)) {
            return nullptr;
        }
        scratch_.resize(bitmap.alpha.size());
        for (std::size_t k = 0; k < bitmap.alpha.size(); ++k) {
            scratch_[k] = {255, 255, 255, bitmap.alpha[k]};
        }
        if (!device_.updateTexture(*pages_.back(), area, scratch_.data(), bitmap.width)) {
            return nullptr;
        }
        g = {pages_.back().get(), area, bitmap.offsetX, bitmap.offsetY};
    }
    // Map nodes stay put and none is erased, so the pointer stays good as long as the atlas.
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace platform
