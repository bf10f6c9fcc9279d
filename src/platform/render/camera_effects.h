#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/render/render_device.h"

namespace platform {

class Log;
class World;

/// A full-screen blur of the camera's picture whose spread grows with `size` (0: sharp; 16: a
/// strong blur, about 6% of the picture's height), the same on any screen size.
class BlurEffect : public Component {
public:
    float size = 0;

    static void describe(ComponentTypeBuilder<BlurEffect>& type) {
        type.field("size", &BlurEffect::size);
    }
};

/// Falling streaks over the camera's picture. `size` lengthens and thickens the streaks, `fade`
/// is their opacity (0: gone).
class RainEffect : public Component {
public:
    float size = 1;
    float fade = 1;
    Color color{0.85f, 0.9f, 1, 0.55f};
    std::int32_t drops = 260;

    static void describe(ComponentTypeBuilder<RainEffect>& type) {
        type.field("size", &RainEffect::size)
            .field("fade", &RainEffect::fade)
            .field("color", &RainEffect::color)
            .field("drops", &RainEffect::drops);
    }
};

/// A high-contrast, flat look while enabled (the lightning flash).
class ToonEffect : public Component {};

/// How many halvings the blur of `size` takes on a picture `height` pixels tall: fractional,
/// 0 for no blur.
float blurLevels(float size, float height);

/// Applies the effects on "Main Camera" to a picture of the scene. Keeps its render targets
/// between frames.
class CameraEffects {
public:
    /// Some effect reads the picture back (the blur, the flash), so the world is drawn into a
    /// picture of its own first and `apply` makes the output of it. The rain alone only draws
    /// over the world: `drawOver` draws it straight onto the output, one full-screen pass fewer.
    static bool readPicture(const World& world);

    /// `scene` holds the world as drawn; the result goes to the output at `box` (the letterbox).
    /// `time` moves the rain. False when a device call failed (logged).
    bool apply(const World& world, RenderDevice& device, Texture& scene, PixelRect box, double time,
               Log& log);
    /// Draws the rain, if any, over what the current target holds, a picture of `size` pixels.
    bool drawOver(const World& world, RenderDevice& device, Vec2 size, double time, Log& log);

private:
    Texture* target(std::size_t index, int w, int h, RenderDevice& device);
    bool toon(RenderDevice& device, Texture& scene);
    bool rain(RenderDevice& device, const RainEffect& effect, Vec2 size, double time);
    bool tent(RenderDevice& device, Texture& picture, Texture& scratch);
    bool blur(RenderDevice& device, Texture& scene, float levels, PixelRect box);

    std::vector<std::shared_ptr<Texture>> targets_;
    std::shared_ptr<Texture> streak_;
    std::vector<TextureDraw> drops_;  // kept between frames: no allocation per frame
};

}  // namespace platform
