#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/picture.h"

namespace platform {

class Log;
class TextureCache;

/// What a world graphic draws with: the device, its sprites, and world units to pixels.
struct WorldPaint {
    RenderDevice& device;
    TextureCache& textures;
    PictureMapping mapping;
    Log& log;
};

/// A component that draws itself in the world (sprites, particles).
class WorldGraphic : public Component {
public:
    /// Higher orders draw later (on top).
    virtual std::int32_t drawOrder() const = 0;
    virtual void paint(WorldPaint& paint) = 0;
};

/// Where a graphic falls in the drawing order: by order, then far (high z) first, then in
/// hierarchy order.
struct DrawKey {
    std::int32_t order = 0;
    float z = 0;
    std::size_t sequence = 0;
};
bool drawsBefore(const DrawKey& a, const DrawKey& b);

/// Draws a scene's world graphics as its main camera sees them.
class WorldPainter {
public:
    /// Fills the current target (`pictureSize` pixels) with the camera's background and the
    /// graphics in drawing order. Without a main camera the picture is black. With
    /// `backgroundDone` the caller has already cleared the target to `background(world)`.
    void paint(World& world, RenderDevice& device, TextureCache& textures, Vec2 pictureSize,
               bool backgroundDone = false);
    /// The colour behind the sprites: the main camera's, opaque; black without one.
    static Rgba8 background(const World& world);

private:
    struct Entry {
        DrawKey key;
        WorldGraphic* graphic;
    };
    /// The scene's world graphics in hierarchy order, made again when the hierarchy changes:
    /// walking every object each frame cost more than sorting what it found.
    const std::vector<WorldGraphic*>& graphicsOf(const World& world);

    std::vector<Entry> entries_;
    std::vector<WorldGraphic*> graphics_;
    std::uint64_t graphicsStamp_ = 0;
};

}  // namespace platform
