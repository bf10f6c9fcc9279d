#include "platform/ui/tap_router.h"

#include <cmath>
#include <limits>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_painter.h"

namespace platform {
namespace {

// Where the view ray through `screen` meets the element's own plane (local z = 0). Only the
// x/y block is inverted, so a flat scale (z = 0, as scale tweens to (2, 2, 0) leave it) still
// hits where the element is drawn instead of collapsing onto its origin.
Vec2 onLocalPlane(const Affine& a, Vec2 screen) {
    const double det = double(a.m[0][0]) * a.m[1][1] - double(a.m[0][1]) * a.m[1][0];
    if (std::abs(det) < 1e-20) {
        return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    }
    const double x = screen.x - a.t.x;
    const double y = screen.y - a.t.y;
    return {static_cast<float>((a.m[1][1] * x - a.m[0][1] * y) / det),
            static_cast<float>((a.m[0][0] * y - a.m[1][0] * x) / det)};
}

}  // namespace

UiGraphic* uiTapTargetAt(const World& world, Vec2 screen, TextureCache& textures) {
    UiGraphic* top = nullptr;
    for (Canvas* canvas : canvasesInDrawingOrder(world)) {
        canvas->fit(world.screenSize());
        forEachGraphic(
            canvas->object(),
            [&](UiGraphic& g) {
                if (!g.raycastTarget) {
                    return;
                }
                if (g.hitAt(onLocalPlane(g.object().localToWorld(), screen), textures)) {
                    top = &g;  // later ones draw on top
                }
            },
            [screen](const RectMask& mask) {
                // What a mask hides takes no taps.
                const FloatRect r = mask.screenRect();
                return screen.x >= r.x && screen.x <= r.x + r.w && screen.y >= r.y &&
                       screen.y <= r.y + r.h;
            },
            [](const RectMask&) {});
    }
    return top;
}

namespace {

// The first active pointer target at or above the tapped graphic.
Component* pointerTargetOf(UiGraphic* hit) {
    for (SceneObject* o = hit ? &hit->object() : nullptr; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (componentAs<PointerTarget>(c.get()) && c->activeAndEnabled()) {
                return c.get();
            }
        }
    }
    return nullptr;
}

PointerTarget* asTarget(Component* c) {
    return dynamic_cast<PointerTarget*>(c);
}

// The nearest element at or above the tapped graphic, other than `pressed`, that would take the
// press over as a drag; none when `pressed` handles drags itself.
Component* dragTargetOf(UiGraphic* hit, Component* pressed) {
    if (pressed && asTarget(pressed)->takesDrag() && asTarget(pressed)->acceptsPointer()) {
        return nullptr;
    }
    for (SceneObject* o = hit ? &hit->object() : nullptr; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (c.get() == pressed) {
                continue;
            }
            if (auto* t = componentAs<PointerTarget>(c.get());
                t && t->takesDrag() && t->acceptsPointer()) {
                return c.get();
            }
        }
    }
    return nullptr;
}

}  // namespace

void TapRouter::route(World& world) {
    routeUi(world);
    routeWorld(world);
}

void TapRouter::routeUi(World& world) {
    const InputState& in = world.input();
    const Vec2 p = in.pointerPosition();
    if (in.pointerWentDown()) {
        pressedUi_ = nullptr;
        draggingUi_ = nullptr;
        UiGraphic* hit = uiTapTargetAt(world, p, textures_);
        Component* c = pointerTargetOf(hit);
        if (c && !asTarget(c)->acceptsPointer()) {
            c = nullptr;
        }
        // Found before the press reaches anything, which might change the tree.
        Component* d = dragTargetOf(hit, c);
        if (c) {
            pressedUi_ = c;
            asTarget(c)->pointerDown(p);
        }
        if (d) {
            draggingUi_ = d;
            asTarget(d)->pointerDown(p);
        }
    }
    if (in.pointerHeld()) {
        if (Component* c = pressedUi_.get()) {
            asTarget(c)->pointerDrag(p);
        }
        if (Component* d = draggingUi_.get()) {
            asTarget(d)->pointerDrag(p);
            if (asTarget(d)->dragging()) {
                if (Component* c = pressedUi_.get()) {
                    asTarget(c)->pointerCancel();
                }
                pressedUi_ = nullptr;
            }
        }
    }
    if (in.pointerWentUp()) {
        const bool any = pressedUi_.get() || draggingUi_.get();
        Component* over = any ? pointerTargetOf(uiTapTargetAt(world, p, textures_)) : nullptr;
        if (Component* c = pressedUi_.get()) {
            asTarget(c)->pointerUp(p, over == c);
        }
        if (Component* d = draggingUi_.get()) {
            asTarget(d)->pointerUp(p, false);
        }
        pressedUi_ = nullptr;
        draggingUi_ = nullptr;
    }
}

void TapRouter::routeWorld(World& world) {
    const InputState& in = world.input();
    const auto* physics = world.service<PhysicsWorld>();
    const Camera* camera = mainCamera(world);
    if (!physics || !camera) {
        pressedWorld_ = nullptr;
        return;
    }
    const Vec2 point = camera->screenToWorld(in.pointerPosition(), world.screenSize());
    const auto topmost = [physics, point]() -> SceneObject* {
        const std::vector<Collider*> hits = physics->collidersAt(point);
        return hits.empty() ? nullptr : &hits.front()->object();
    };
    if (in.pointerWentDown()) {
        pressedWorld_ = topmost();
    }
    if (in.pointerWentUp()) {
        SceneObject* pressed = pressedWorld_.get();
        pressedWorld_ = nullptr;
        if (pressed && topmost() == pressed) {
            // Hooks may add or remove components; walk a snapshot by handle.
            std::vector<Ref<Component>> targets;
            for (const auto& c : pressed->components()) {
                targets.emplace_back(c.get());
            }
            for (const Ref<Component>& r : targets) {
                if (Component* c = r.get(); c && c->activeAndEnabled()) {
                    c->onTap();
                }
            }
        }
    }
}

}  // namespace platform
