/*
 * Holds the state of one drawn sprite and registers its fields under the names scene data uses,
 * while paint does the drawing.
 */
#pragma once

#include "platform/render/sprite.h"
#include "platform/render/world_graphic.h"

namespace platform {

/// Draws a sprite centred on its object, tinted by `color` (alpha included).
class SpriteRenderer : public WorldGraphic, public SpriteTarget, public SpriteUser {
public:
    Sprite sprite;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
    std::int32_t sortingOrder = 0;

    std::int32_t drawOrder() const override { return sortingOrder; }
    void paint(WorldPaint& paint) override;
    void showSprite(const Sprite& s) override { sprite = s; }
    // Hands out the address of the member itself, so it holds only while this component lives and
    // follows later showSprite calls. An empty sprite is added too.
    void addSprites(std::vector<const Sprite*>& out) const override { out.push_back(&sprite); }

    static void describe(ComponentTypeBuilder<SpriteRenderer>& type) {
        type.field("sprite", &SpriteRenderer::sprite)
            .field("color", &SpriteRenderer::color)
            .field("flipX", &SpriteRenderer::flipX)
            .field("flipY", &SpriteRenderer::flipY)
            .field("sortingOrder", &SpriteRenderer::sortingOrder);
    }
};

}  // namespace platform
