#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/render/render_device.h"
#include "platform/ui/controls.h"

namespace platform {

/// Clips its object's graphics and everything under it to its rect: what lies outside is
/// neither drawn nor tappable. Nested masks clip to their intersection. The clip is the
/// screen-aligned box around the rect, so a turned mask clips to its bounds.
class RectMask : public Component {
public:
    /// The clip in screen pixels, origin bottom left.
    FloatRect screenRect() const;
};

enum class ScrollMovement {
    /// Past an end the content follows the pointer less and less, and springs back on release.
    Elastic,
    /// The content stops at its ends.
    Clamped,
};

/// Scrolls `content` inside `viewport` by dragging anywhere over the scroll view's object,
/// over its entries and buttons included. A press becomes a drag once it has moved
/// `dragThreshold` canvas units; from then on it no longer clicks the button it began on.
/// Content follows the pointer exactly in canvas units, keeps its speed on release and slows
/// down by `decelerationRate` a second. Along an axis where the content is no longer than the
/// viewport it never moves. Put a `RectMask` on the viewport to hide what scrolls out.
class ScrollRect : public Component, public PointerTarget {
public:
    /// The box that moves (its anchored position changes); none: nothing scrolls.
    Ref<SceneObject> content;
    /// The visible area; none: the scroll view's own rect.
    Ref<SceneObject> viewport;
    bool horizontal = true;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Elastic;
    /// Seconds the content takes, roughly, to spring back into place (Elastic).
    float elasticity = 0.1f;
    bool inertia = true;
    /// Share of the speed that is left after one second of free movement.
    float decelerationRate = 0.135f;
    /// Canvas units a press must move before it becomes a drag.
    float dragThreshold = 12;

    /// Canvas units a second, in the content's parent plane.
    Vec2 velocity() const { return velocity_; }

    void update() override;
    void onDisable() override;
    bool acceptsPointer() const override { return activeAndEnabled() && content.get(); }
    void pointerDown(Vec2 screen) override;
    void pointerDrag(Vec2 screen) override;
    void pointerUp(Vec2 screen, bool over) override;
    bool takesDrag() const override { return true; }
    bool dragging() const override { return dragging_; }

private:
    struct Span {
        float min, max;
    };
    struct Bounds {
        Span content[2], view[2];
    };
    Bounds bounds() const;
    bool movable(const Bounds& b, int axis) const;
    /// How far the content, moved to `position`, lies past its ends along each movable axis.
    Vec2 overshoot(const Bounds& b, Vec2 position) const;
    Vec2 parentPlane(Vec2 screen) const;

    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 pressLocal_;
    Vec2 contentStart_;
    Vec2 previous_;
    Vec2 velocity_;

public:
    static void describe(ComponentTypeBuilder<ScrollRect>& type) {
        type.field("content", &ScrollRect::content)
            .field("viewport", &ScrollRect::viewport)
            .field("horizontal", &ScrollRect::horizontal)
            .field("vertical", &ScrollRect::vertical)
            .field("movementType", &ScrollRect::movementType, {"Elastic", "Clamped"})
            .field("elasticity", &ScrollRect::elasticity)
            .field("inertia", &ScrollRect::inertia)
            .field("decelerationRate", &ScrollRect::decelerationRate)
            .field("dragThreshold", &ScrollRect::dragThreshold);
    }
};

}  // namespace platform
