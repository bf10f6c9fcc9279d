#pragma once

#include <vector>

#include "platform/ui/graphic.h"

namespace platform {

class World;

/// Draws every active canvas, each in hierarchy order (later siblings on top).
class UiPainter {
public:
    /// `base` gives the device and resources; its canvas scale is set per canvas.
    void paint(World& world, UiPaint base);
};

/// Calls `f(graphic)` for each enabled graphic on an active object of `canvas`'s tree, in drawing
/// order.
template <class F>
void forEachGraphic(SceneObject& object, F&& f);

}  // namespace platform

#include "platform/core/scene_object.h"

namespace platform {

template <class F>
void forEachGraphic(SceneObject& object, F&& f) {
    if (!object.activeSelf()) {
        return;
    }
    for (const auto& c : object.components()) {
        if (auto* g = dynamic_cast<UiGraphic*>(c.get()); g && g->enabled()) {
            f(*g);
        }
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        forEachGraphic(*object.child(i), f);
    }
}

}  // namespace platform
