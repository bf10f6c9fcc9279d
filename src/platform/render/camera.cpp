/*
 * Turns world coordinates into picture pixels for the main camera and draws the world's graphics
 * through that mapping. A paint fills the background, gathers the active graphics that have no UI
 * rect, sorts them back to front and lets each one paint itself. The graphics share one mapping,
 * computed once per paint, so they all see the same camera position. The list of graphics is kept
 * between paints and rebuilt when the hierarchy stamp changes.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_cache.h"

namespace platform {

// Size 5 on a 1280 by 720 picture gives 720 / 10 = 72 pixels per unit, and a camera at (0, 0) puts
// the world origin at (640, 360). The lower bound on the size prevents a division by zero.
PictureMapping Camera::mapping(Vec2 pictureSize) const {
    const Vec3 p = object().position();
    const float scale = pictureSize.y / (2 * std::max(orthographicSize, 1e-6f));
    return {scale, pictureSize.x / 2 - p.x * scale, pictureSize.y / 2 + p.y * scale};
}

Vec2 Camera::screenToWorld(Vec2 pixel, Vec2 pictureSize) const {
    // Pictures count y from the top but input counts it from the bottom, hence the flip before
    // mapping.
    return mapping(pictureSize).fromPicture({pixel.x, pictureSize.y - pixel.y});
}

Vec2 Camera::worldToScreen(Vec2 p, Vec2 pictureSize) const {
    const Vec2 q = mapping(pictureSize).toPicture(p);
    return {q.x, pictureSize.y - q.y};
}

Camera* mainCamera(const World& world) {
    SceneObject* o = world.find("Main Camera");
    return o ? o->getComponent<Camera>() : nullptr;
}

bool drawsBefore(const DrawKey& a, const DrawKey& b) {
    if (a.order != b.order) {
        return a.order < b.order;
    }
    // The camera looks along +z, so at equal order z = 5 is drawn before z = 0, which ends up on
    // top.
    if (a.z != b.z) {
        return a.z > b.z;
    }
    return a.sequence < b.sequence;
}

Rgba8 WorldPainter::background(const World& world) {
    const Camera* camera = mainCamera(world);
    if (!camera || !camera->activeAndEnabled()) {
        return {0, 0, 0, 255};
    }
    Rgba8 c = toRgba8(camera->backgroundColor);
    c.a = 255;
    return c;
}

void WorldPainter::paint(World& world, RenderDevice& device, TextureCache& textures,
                         Vec2 pictureSize, bool backgroundDone) {
    if (!backgroundDone) {
        // A fill, not a clear: a clear ignores the viewport and would paint the letterbox bars.
        device.fillRect({0, 0, pictureSize.x, pictureSize.y}, background(world), BlendMode::None);
    }
    Camera* camera = mainCamera(world);
    // Comes after the fill, so without an active camera the picture is still painted black.
    if (!camera || !camera->activeAndEnabled()) {
        return;
    }
    entries_.clear();
    for (WorldGraphic* g : graphicsOf(world)) {
        const SceneObject& o = g->object();
        // UI draws on its canvas.
        if (g->activeAndEnabled() && !o.rect()) {
            // The count so far serves as sequence: it is unique, so ties keep hierarchy order
            // although std::sort is not stable.
            entries_.push_back({{g->drawOrder(), o.position().z, entries_.size()}, g});
        }
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return drawsBefore(a.key, b.key); });
    WorldPaint paint{device, textures, camera->mapping(pictureSize), world.log()};
    for (const Entry& e : entries_) {
        e.graphic->paint(paint);
    }
}

const std::vector<WorldGraphic*>& WorldPainter::graphicsOf(const World& world) {
    // Active state is not part of this cache; paint tests it every time.
    if (graphicsStamp_ != world.hierarchyStamp()) {
        graphics_.clear();
        for (Component* c : world.hierarchyOrder()) {
            if (auto* g = componentAs<WorldGraphic>(c)) {
                graphics_.push_back(g);
            }
        }
        graphicsStamp_ = world.hierarchyStamp();
    }
    return graphics_;
}

void SpriteRenderer::paint(WorldPaint& paint) {
    Texture* texture = paint.textures.texture(sprite);
    if (!texture) {
        return;
    }
    const float w = float(texture->width()) / kSpritePixelsPerUnit;
    const float h = float(texture->height()) / kSpritePixelsPerUnit;
    const PlacedQuad quad =
        placeQuad(object().localToWorld(), {-w / 2, -h / 2, w, h}, paint.mapping);
    const Rgba8 tint = toRgba8(color);
    // Opaque backgrounds need no blending (the software renderer's turned and flipped copies
    // go through a surface with clear corners, so those still blend).
    const bool plainCopy = quad.angleDegrees == 0 && !flipX && flipY == quad.mirrored;
    // A vertical flip and a mirrored placement cancel out, so the two together still count as a
    // plain copy.
    const BlendMode blend =
        texture->opaque() && tint.a == 255 && plainCopy ? BlendMode::None : BlendMode::Blend;
    if (!drawQuad(paint.device, *texture, quad, tint, flipX, flipY, {}, blend)) {
        paint.log.error("drawing sprite \"" + sprite.path + "\": " + paint.device.lastError());
    }
}

}  // namespace platform
