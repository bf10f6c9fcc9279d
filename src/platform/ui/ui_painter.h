#pragma once

#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform {

class RectMask;
class World;

/// Draws every active canvas, each in hierarchy order (later siblings on top).
class UiPainter {
public:
    /// `base` gives the device and resources; its canvas scale is set per canvas.
    void paint(World& world, UiPaint base);

private:
    CanvasesInDrawingOrder canvases_;
};

/// Calls `f(graphic)` for each enabled graphic on an active object of `canvas`'s tree, in drawing
/// order. At an object with an enabled `RectMask`, `enterMask(mask)` runs before its graphics:
/// false skips the object and its subtree; otherwise `leaveMask(mask)` runs after them.
template <class F, class Enter, class Leave>
void forEachGraphic(SceneObject& object, F&& f, Enter&& enterMask, Leave&& leaveMask);

/// The same, ignoring masks.
template <class F>
void forEachGraphic(SceneObject& object, F&& f) {
    forEachGraphic(
        object, f, [](const RectMask&) { return true; }, [](const RectMask&) {});
}

}  // namespace platform

#include "platform/core/scene_object.h"
#include "platform/ui/scroll_view.h"

namespace platform {

template <class F, class Enter, class Leave>
void forEachGraphic(SceneObject& object, F&& f, Enter&& enterMask, Leave&& leaveMask) {
    if (!object.activeSelf()) {
        return;
    }
    const RectMask* mask = object.getComponent<RectMask>();
    if (mask && !mask->enabled()) {
        mask = nullptr;
    }
    if (mask && !enterMask(*mask)) {
        return;
    }
    for (const auto& c : object.components()) {
        if (auto* g = componentAs<UiGraphic>(c.get()); g && g->enabled()) {
            f(*g);
        }
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        forEachGraphic(*object.child(i), f, enterMask, leaveMask);
    }
    if (mask) {
        leaveMask(*mask);
    }
}

}  // namespace platform
