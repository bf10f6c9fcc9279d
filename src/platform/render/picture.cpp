/*
 * Turns a transformed rectangle into a centre, size, angle and mirror flag in picture pixels, and
 * that into a device draw. `placeQuad` does the geometry, `quadDraw` adds texture options, and
 * `drawQuad` sends the result.
 */
#include "platform/render/picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

PlacedQuad placeQuad(const Affine& toPlane, FloatRect local, const PictureMapping& mapping) {
    const Vec3 c = toPlane.apply({local.x + local.w / 2, local.y + local.h / 2, 0});
    // The rect's edges as plane vectors, then as picture vectors (y flips).
    const float ex = toPlane.m[0][0] * local.w, ey = toPlane.m[1][0] * local.w;
    const float fx = toPlane.m[0][1] * local.h, fy = toPlane.m[1][1] * local.h;
    const Vec2 e{ex * mapping.scale, -ey * mapping.scale};
    const Vec2 f{fx * mapping.scale, -fy * mapping.scale};
    PlacedQuad q;
    q.center = mapping.toPicture(c.xy());
    q.size = {e.length(), f.length()};
    // Only the right edge sets the angle. A quarter turn counter-clockwise in the plane points it
    // up, (0, -1) on the picture, giving -90.
    q.angleDegrees = std::atan2(e.y, e.x) * 180.0f / std::numbers::pi_v<float>;
    // Unmirrored, the rect's up edge turns counter-clockwise from its right edge on screen.
    q.mirrored = e.x * f.y - e.y * f.x > 0;
    return q;
}

std::optional<TextureDraw> quadDraw(const PlacedQuad& quad, Rgba8 tint, bool flipX, bool flipY,
                                    PixelRect source, BlendMode blend) {
    if (quad.size.x <= 0 || quad.size.y <= 0 || tint.a == 0) {
        return std::nullopt;
    }
    TextureDraw d;
    d.source = source;
    d.dest = {quad.center.x - quad.size.x / 2, quad.center.y - quad.size.y / 2, quad.size.x,
              quad.size.y};
    d.center = {quad.size.x / 2, quad.size.y / 2};
    d.angleDegrees = quad.angleDegrees;
    d.flipX = flipX;
    // A mirror in x arrives here as a 180 degree turn plus `mirrored`; flipping y as well makes
    // that a plain left-right flip. A flip asked for on a mirrored quad cancels out.
    d.flipY = flipY != quad.mirrored;
    d.tint = tint;
    d.blend = blend;
    return d;
}

bool drawQuad(RenderDevice& device, Texture& texture, const PlacedQuad& quad, Rgba8 tint,
              bool flipX, bool flipY, PixelRect source, BlendMode blend) {
    const std::optional<TextureDraw> d = quadDraw(quad, tint, flipX, flipY, source, blend);
    // Nothing to show counts as success; false means the device failed.
    return !d || device.draw(texture, *d);
}

Rgba8 toRgba8(Color c) {
    const auto ch = [](float v) {
        // Clamped first, so 1.2 gives 255 rather than wrapping; 0.5 gives 127.5, rounded to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace platform
