#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/render/picture.h"
#include "platform/render/sprite.h"
#include "platform/render/text_painter.h"

namespace platform {

class FontFamily;
class GlyphAtlas;
class Log;
class TextureCache;

/// What UI graphics draw with. UI positions are screen pixels, so `mapping` only flips y.
struct UiPaint {
    RenderDevice& device;
    TextureCache& textures;
    FontFamily* fonts;
    GlyphAtlas* atlas;
    PictureMapping mapping;
    /// Pixels per canvas unit of the canvas being drawn.
    float canvasScale = 1;
    Log& log;
};

/// Draws a copy of its object's graphic behind it, offset in each diagonal direction by
/// `effectDistance` (canvas units) and tinted by `effectColor`.
class Outline : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};

    /// The four offsets of the copies.
    std::vector<Vec2> offsets() const;

    static void describe(ComponentTypeBuilder<Outline>& type) {
        type.field("effectColor", &Outline::effectColor)
            .field("effectDistance", &Outline::effectDistance);
    }
};

/// A UI element drawn over its rect.
class UiGraphic : public Component {
public:
    Color color = Color::white();
    /// Takes taps (and so hides what lies beneath from them).
    bool raycastTarget = true;

    /// Multiplies `color` as drawn, kept apart from it so that tweens of `color` and a
    /// button's pressed look do not fight (white: no change).
    Color stateTint = Color::white();

    virtual void paintUi(UiPaint& paint) = 0;
    /// `local` (in the object's plane) counts as a hit on this graphic.
    virtual bool hitAt(Vec2 local, TextureCache& textures) const;

protected:
    Color shownColor() const {
        return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
                color.a * stateTint.a};
    }
    /// The enabled outline on the same object, or none.
    const Outline* outline() const;
};

/// A picture stretched over the rect; plain colour without a sprite.
class UiImage : public UiGraphic, public SpriteTarget, public SpriteUser {
public:
    Sprite sprite;
    /// Taps count only where the sprite's alpha is at least this (0: everywhere in the rect).
    float alphaHitTestMinimumThreshold = 0;
    /// Keeps the sprite's proportions, centred in the rect.
    bool preserveAspect = false;

    void paintUi(UiPaint& paint) override;
    bool hitAt(Vec2 local, TextureCache& textures) const override;
    void showSprite(const Sprite& s) override { sprite = s; }
    void addSprites(std::vector<const Sprite*>& out) const override { out.push_back(&sprite); }

private:
    FloatRect drawnRect(const TextureCache& textures, int texW, int texH) const;

public:
    static void describe(ComponentTypeBuilder<UiImage>& type) {
        type.field("sprite", &UiImage::sprite)
            .field("color", &UiGraphic::color)
            .field("raycastTarget", &UiGraphic::raycastTarget)
            .field("alphaHitTestMinimumThreshold", &UiImage::alphaHitTestMinimumThreshold)
            .field("preserveAspect", &UiImage::preserveAspect);
    }
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrap { Wrap, Overflow };

/// Text in the rect. `fontSize` is in canvas units; glyphs are rasterised at the size the
/// screen shows them, once each, into the glyph atlas.
class UiText : public UiGraphic {
public:
    UiText() { raycastTarget = false; }

    std::string text;
    std::int32_t fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    float lineSpacing = 1;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;

    void paintUi(UiPaint& paint) override;

    /// The layout request for a canvas scale (for tests and measurement).
    TextRequest request(float canvasScale) const;

private:
    TextRequest laidOut_;
    std::vector<GlyphQuad> glyphs_;
    bool valid_ = false;

public:
    static void describe(ComponentTypeBuilder<UiText>& type) {
        type.field("text", &UiText::text)
            .field("fontSize", &UiText::fontSize)
            .field("fontStyle", &UiText::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"})
            .field("color", &UiGraphic::color)
            .field("alignment", &UiText::alignment,
                   {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"})
            .field("supportRichText", &UiText::supportRichText)
            .field("lineSpacing", &UiText::lineSpacing)
            .field("horizontalOverflow", &UiText::horizontalOverflow, {"Wrap", "Overflow"})
            .field("raycastTarget", &UiGraphic::raycastTarget);
    }
};

}  // namespace platform
