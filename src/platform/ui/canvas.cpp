/*
 * Fits canvas objects to the screen and lists the outermost active canvases for drawing. The fit
 * is repeated on every update, so a changed screen size or reference resolution takes effect
 * without a notification. The list is built in two stages: the canvases found are cached under the
 * world's hierarchy stamp, while activity, nesting and order are worked out on each call.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/world.h"

namespace platform {

CanvasFit fitCanvas(Vec2 screen, Vec2 reference) {
    // A height of zero or less falls back to scale 1, which avoids dividing by zero. A 1440x540
    // screen with a 1920x1080 reference gives scale 0.5 and a canvas of 2880x1080 units.
    const float scale = reference.y > 0 && screen.y > 0 ? screen.y / reference.y : 1;
    return {scale, {screen.x / scale, screen.y / scale}};
}

void Canvas::onCreate() {
    fit(world().screenSize());
}

void Canvas::update() {
    fit(world().screenSize());
}

void Canvas::fit(Vec2 screen) {
    SceneObject& o = object();
    RectTransform& r = o.makeRect();
    const CanvasFit f = fitCanvas(screen, referenceResolution);
    scale_ = f.scale;
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = f.size;
    o.setLocalScale({f.scale, f.scale, 1});
    o.setLocalEulerAngles({});
    // With the pivot at the centre, the screen's midpoint is where the object belongs.
    o.setPosition({screen.x / 2, screen.y / 2, 0});
}

FloatRect localRect(const SceneObject& o) {
    const RectTransform* r = o.rect();
    if (!r) {
        return {};
    }
    const Vec2 size = o.rectSize();
    // The origin is the pivot: a 200x100 rect with pivot (0.5, 0.5) gives x -100, y -50.
    return {-r->pivot.x * size.x, -r->pivot.y * size.y, size.x, size.y};
}

std::vector<Canvas*> canvasesInDrawingOrder(const World& world) {
    // The result is copied out, as the temporary that owns the list dies with this statement.
    return CanvasesInDrawingOrder().of(world);
}

const std::vector<Canvas*>& CanvasesInDrawingOrder::of(const World& world) {
    if (stamp_ != world.hierarchyStamp()) {
        all_.clear();
        for (Component* c : world.hierarchyOrder()) {
            if (auto* canvas = componentAs<Canvas>(c);
                canvas && canvas->object().getComponent<Canvas>() == canvas) {
                all_.push_back(canvas);
            }
        }
        stamp_ = world.hierarchyStamp();
    }
    // The returned reference points at this member, so the next call overwrites what an earlier
    // caller still holds.
    active_.clear();
    for (Canvas* canvas : all_) {
        if (!canvas->activeAndEnabled()) {
            continue;
        }
        // A canvas inside a canvas is part of the outer one.
        bool inner = false;
        for (const SceneObject* p = canvas->object().parent(); p && !inner; p = p->parent()) {
            const Canvas* outer = p->getComponent<Canvas>();
            inner = outer && outer->enabled();
        }
        if (!inner) {
            active_.push_back(canvas);
        }
    }
    // Stability keeps canvases of equal sortingOrder in hierarchy order.
    std::stable_sort(active_.begin(), active_.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return active_;
}

}  // namespace platform
