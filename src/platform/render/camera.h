#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"
#include "platform/render/picture.h"

namespace platform {

class World;

/// An orthographic camera looking along +z (at z = -10 it sees the scene at z >= -10).
/// The one the game draws with sits on the object named "Main Camera".
class Camera : public Component {
public:
    /// Half the height of the view in world units.
    float orthographicSize = 5;
    /// The colour behind every sprite.
    Color backgroundColor{0, 0, 0, 1};

    /// World units to pixels of a picture `pictureSize` big.
    PictureMapping mapping(Vec2 pictureSize) const;
    /// The world point under `pixel` (origin bottom left, as input reports it).
    Vec2 screenToWorld(Vec2 pixel, Vec2 pictureSize) const;
    /// The pixel (origin bottom left) that shows the world point `p`.
    Vec2 worldToScreen(Vec2 p, Vec2 pictureSize) const;

    static void describe(ComponentTypeBuilder<Camera>& type) {
        type.field("orthographicSize", &Camera::orthographicSize)
            .field("backgroundColor", &Camera::backgroundColor);
    }
};

/// The camera on "Main Camera", or none.
Camera* mainCamera(const World& world);

}  // namespace platform
