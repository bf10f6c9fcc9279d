#pragma once

#include <optional>

#include "platform/math/rotation.h"
#include "platform/math/vec.h"
#include "platform/render/render_device.h"

namespace platform {

/// Maps a plane with y up (world units, or canvas pixels) onto the picture (pixels, y down).
struct PictureMapping {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;

    Vec2 toPicture(Vec2 p) const { return {p.x * scale + offsetX, offsetY - p.y * scale}; }
    Vec2 fromPicture(Vec2 q) const { return {(q.x - offsetX) / scale, (offsetY - q.y) / scale}; }
};

/// A rectangle as the picture shows it: centre, size, clockwise turn in degrees, and whether
/// the transform mirrors it (a negative scale).
struct PlacedQuad {
    Vec2 center;
    Vec2 size;
    float angleDegrees = 0;
    bool mirrored = false;
};

/// Places `local` (x, y of its lower left corner, w, h; y up) transformed by `toPlane` and
/// then `mapping`. Shear from non-uniform scale under rotation is dropped.
PlacedQuad placeQuad(const Affine& toPlane, FloatRect local, const PictureMapping& mapping);

/// The draw of all of a texture (or `source` of it) over the quad; none when nothing shows.
std::optional<TextureDraw> quadDraw(const PlacedQuad& quad, Rgba8 tint, bool flipX = false,
                                    bool flipY = false, PixelRect source = {},
                                    BlendMode blend = BlendMode::Blend);

/// Draws all of `texture` (or `source` of it) over the quad.
bool drawQuad(RenderDevice& device, Texture& texture, const PlacedQuad& quad, Rgba8 tint,
              bool flipX = false, bool flipY = false, PixelRect source = {},
              BlendMode blend = BlendMode::Blend);

Rgba8 toRgba8(Color c);

}  // namespace platform
