#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/world.h"

namespace platform {

CanvasFit fitCanvas(Vec2 screen, Vec2 reference) {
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
    o.setPosition({screen.x / 2, screen.y / 2, 0});
}

FloatRect localRect(const SceneObject& o) {
    const RectTransform* r = o.rect();
    if (!r) {
        return {};
    }
    const Vec2 size = o.rectSize();
    return {-r->pivot.x * size.x, -r->pivot.y * size.y, size.x, size.y};
}

namespace {

void collectCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.activeSelf()) {
        return;
    }
    if (auto* c = o.getComponent<Canvas>(); c && c->enabled()) {
        out.push_back(c);
        return;  // a canvas inside a canvas is part of the outer one
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        collectCanvases(*o.child(i), out);
    }
}

}  // namespace

std::vector<Canvas*> canvasesInDrawingOrder(const World& world) {
    std::vector<Canvas*> out;
    for (const auto& root : world.roots()) {
        collectCanvases(*root, out);
    }
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

}  // namespace platform
