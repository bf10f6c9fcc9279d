/*
 * Paints UI images and text in their object's plane and decides whether a point hits them.
 * Painting draws any outline copies first and the element itself last, so it covers them, and logs
 * at most one drawing error per paint. Image hit tests use the same drawnRect() as painting, which
 * keeps the touchable area on the visible picture. Text keeps its glyphs between paints and lays
 * them out again only when the request calls for it.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/render/texture_cache.h"
#include "platform/ui/canvas.h"

namespace platform {

std::vector<Vec2> Outline::offsets() const {
    const Vec2 d = effectDistance;
    // Four diagonal copies: a distance of (1, -1) gives (1, -1), (1, 1), (-1, -1) and (-1, 1), so
    // the signs of the distance only change the order.
    return {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
}

bool UiGraphic::hitAt(Vec2 local, TextureCache&) const {
    const FloatRect r = localRect(object());
    return local.x >= r.x && local.x <= r.x + r.w && local.y >= r.y && local.y <= r.y + r.h;
}

const Outline* UiGraphic::outline() const {
    const Outline* o = object().getComponent<Outline>();
    return o && o->enabled() ? o : nullptr;
}

FloatRect UiImage::drawnRect(const TextureCache&, int texW, int texH) const {
    FloatRect r = localRect(object());
    // The size checks keep zeros out of the divisions below. A 200x100 texture in a 100x100 rect
    // has aspect 2, so it keeps the width, shrinks to height 50 and moves up by 25 to stay
    // centred.
    if (preserveAspect && texW > 0 && texH > 0 && r.w > 0 && r.h > 0) {
        const float aspect = float(texW) / float(texH);
        if (r.w / r.h > aspect) {
            const float w = r.h * aspect;
            r.x += (r.w - w) / 2;
            r.w = w;
        } else {
            const float h = r.w / aspect;
            r.y += (r.h - h) / 2;
            r.h = h;
        }
    }
    return r;
}

void UiImage::paintUi(UiPaint& paint) {
    // Without a sprite the white texture is drawn, giving a plain rectangle in the shown colour.
    Texture* texture = sprite.empty() ? paint.textures.white() : paint.textures.texture(sprite);
    if (!texture) {
        return;
    }
    const FloatRect rect = drawnRect(paint.textures, texture->width(), texture->height());
    const Affine toPlane = object().localToWorld();
    bool ok = true;
    if (const Outline* o = outline()) {
        Color c = o->effectColor;
        // Scaling by the image's alpha makes the outline fade along with it.
        c.a *= shownColor().a;
        for (Vec2 d : o->offsets()) {
            const PlacedQuad q =
                placeQuad(toPlane, {rect.x + d.x, rect.y + d.y, rect.w, rect.h}, paint.mapping);
            // The draw call stands before "&& ok" so that one failed copy does not skip the rest.
            ok = drawQuad(paint.device, *texture, q, toRgba8(c)) && ok;
        }
    }
    ok = drawQuad(paint.device, *texture, placeQuad(toPlane, rect, paint.mapping),
                  toRgba8(shownColor())) &&
         ok;
    if (!ok) {
        paint.log.error("drawing image \"" + object().path() + "\": " + paint.device.lastError());
    }
}

bool UiImage::hitAt(Vec2 local, TextureCache& textures) const {
    if (!UiGraphic::hitAt(local, textures)) {
        return false;
    }
    if (alphaHitTestMinimumThreshold <= 0 || sprite.empty()) {
        return true;
    }
    const AlphaMask* mask = textures.alphaMask(sprite);
    // With a threshold set, an image whose alpha cannot be read takes no hits.
    if (!mask || mask->alpha.empty()) {
        return false;
    }
    const AlphaMask& px = *mask;
    // The margins left by preserveAspect lie inside the object's rect but outside the picture, so
    // they must be ruled out separately.
    const FloatRect r = drawnRect(textures, px.width, px.height);
    if (r.w <= 0 || r.h <= 0 || local.x < r.x || local.x > r.x + r.w || local.y < r.y ||
        local.y > r.y + r.h) {
        return false;
    }
    // Rows run top to bottom, the plane's y up.
    const int x = std::clamp(int((local.x - r.x) / r.w * float(px.width)), 0, px.width - 1);
    // With r.y 0, height 100 and 50 rows, local y 100 is row 0, while y 0 computes row 50, which
    // the clamp brings back to 49.
    const int y = std::clamp(int((r.y + r.h - local.y) / r.h * float(px.height)), 0, px.height - 1);
    // At a threshold of 0.5, alpha 128 (0.502) hits and 127 (0.498) does not.
    return float(px.at(x, y)) / 255.0f >= alphaHitTestMinimumThreshold;
}

// The result doubles as the key of the cached layout: paintUi() compares it with the last one, so
// a property that affects the glyphs has to be part of it.
TextRequest UiText::request(float canvasScale) const {
    TextRequest r;
    r.text = text;
    r.style.color = shownColor();
    r.style.size = float(fontSize);
    r.style.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    r.style.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    r.richText = supportRichText;
    r.wrap = horizontalOverflow == HorizontalWrap::Wrap;
    r.lineSpacing = lineSpacing;
    r.alignment = alignment;
    r.box = localRect(object());
    r.pixelScale = canvasScale;
    return r;
}

void UiText::paintUi(UiPaint& paint) {
    if (!paint.fonts || !paint.atlas || text.empty()) {
        return;
    }
    // The object's own scale (an appear animation) scales the glyphs as drawn, never the size
    // they are rasterised at, so animations add no glyphs to the atlas.
    const TextRequest wanted = request(paint.canvasScale);
    // A valid but outdated layout is first offered to recolorGlyphs(); only if that returns false
    // does the branch below do a full layout.
    if (valid_ && !(wanted == laidOut_) && recolorGlyphs(laidOut_, wanted, glyphs_)) {
        laidOut_ = wanted;
    } else if (!valid_ || !(wanted == laidOut_)) {
        laidOut_ = wanted;
        // A failed layout leaves valid_ false, so the next paint tries again even if the request
        // is unchanged.
        valid_ = layoutText(laidOut_, *paint.fonts, *paint.atlas, glyphs_);
        if (!valid_) {
            paint.log.error("laying out text \"" + object().path() +
                            "\": " + paint.atlas->lastError());
        }
    }
    const Affine toPlane = object().localToWorld();
    bool ok = true;
    if (const Outline* o = outline()) {
        for (Vec2 d : o->offsets()) {
            ok =
                drawGlyphs(paint.device, glyphs_, toPlane, paint.mapping, d, &o->effectColor) && ok;
        }
    }
    ok = drawGlyphs(paint.device, glyphs_, toPlane, paint.mapping) && ok;
    if (!ok) {
        paint.log.error("drawing text \"" + object().path() + "\": " + paint.device.lastError());
    }
}

}  // namespace platform
