/*
 * Turns pointer movement into changes of the content's anchored position, and lets the content
 * coast or spring back once the drag ends. While dragging, the pointer methods place the content
 * directly and `update` only samples its speed; otherwise `update` moves it by the speed left
 * over. Both rely on `bounds`, which measures content and view in the plane of the content's
 * parent, and on `overshoot`, which tells how far a proposed position leaves the view uncovered.
 * `velocity_` and `previous_` carry the motion between frames. The mask's clip uses the same box
 * measurement, in screen space.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"

namespace platform {
namespace {

float& axisOf(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float axisOf(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// The box around `object`'s rect as `plane` maps it.
FloatRect boxIn(const SceneObject& object, const Affine& plane) {
    const FloatRect r = localRect(object);
    const Affine m = plane * object.localToWorld();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // All four corners are mapped because under a turn any of them can be outermost: a 100 by 100
    // rect turned 45 degrees gives a box about 141 wide.
    for (const Vec2 c :
         {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}}) {
        const Vec3 p = m.apply({c.x, c.y, 0});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The pull past an end, eased so that it grows ever slower and never exceeds one view.
float rubberBand(float past, float view) {
    if (view <= 0) {
        return 0;
    }
    // With a view of 100, a pull of 100 past the end gives (1 - 1 / 1.55) * 100, about 35.5.
    return (1 - 1 / (std::abs(past) * 0.55f / view + 1)) * view * (past < 0 ? -1.0f : 1.0f);
}

// A critically damped approach to `target` taking about `smoothTime`; `speed` carries over.
float smoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    // The floor keeps `omega` finite when the time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    // Starting at rest 30 past the target, with a time of 0.1 and a frame of 1/60 s, `decay` is
    // about 0.717 and the result lies 28.7 past it.
    return target + (change + temp) * decay;
}

}  // namespace

FloatRect RectMask::screenRect() const {
    return boxIn(object(), Affine{});
}

Vec2 ScrollRect::parentPlane(Vec2 screen) const {
    const SceneObject* parent = content ? content->parent() : nullptr;
    if (!parent) {
        return screen;
    }
    const Vec3 p = parent->localToWorld().inverse().apply({screen.x, screen.y, 0});
    return {p.x, p.y};
}

ScrollRect::Bounds ScrollRect::bounds() const {
    Bounds b{};
    const SceneObject* c = content.get();
    if (!c) {
        return b;
    }
    const Affine plane = c->parent() ? c->parent()->localToWorld().inverse() : Affine{};
    const FloatRect cr = boxIn(*c, plane);
    const FloatRect vr = boxIn(viewport ? *viewport : object(), plane);
    b.content[0] = {cr.x, cr.x + cr.w};
    b.content[1] = {cr.y, cr.y + cr.h};
    b.view[0] = {vr.x, vr.x + vr.w};
    b.view[1] = {vr.y, vr.y + vr.h};
    return b;
}

bool ScrollRect::movable(const Bounds& b, int axis) const {
    if (!(axis == 0 ? horizontal : vertical)) {
        return false;
    }
    const float contentSize = b.content[axis].max - b.content[axis].min;
    const float viewSize = b.view[axis].max - b.view[axis].min;
    // The slack keeps rounding in the mapped boxes from making content as long as the view
    // scrollable.
    return contentSize > viewSize + 0.01f;
}

// Needs `content` set and `b` measured at its current anchored position, since the edges are
// shifted by the difference from that. With a view from 0 to 100 and content from -50 to 150, a
// position 60 higher puts the low edge at 10; the result is 10, and subtracting it closes the gap.
Vec2 ScrollRect::overshoot(const Bounds& b, Vec2 position) const {
    Vec2 out;
    const Vec2 now = content->rect() ? content->rect()->anchoredPosition : Vec2{};
    for (int a = 0; a < 2; ++a) {
        if (!movable(b, a)) {
            continue;
        }
        const float d = axisOf(position, a) - axisOf(now, a);
        const float lo = b.content[a].min + d, hi = b.content[a].max + d;
        // The content must cover the view: its bottom at or below the view's, its top at or
        // above.
        if (lo > b.view[a].min) {
            axisOf(out, a) = lo - b.view[a].min;
        } else if (hi < b.view[a].max) {
            axisOf(out, a) = hi - b.view[a].max;
        }
    }
    return out;
}

void ScrollRect::pointerDown(Vec2 screen) {
    if (!acceptsPointer() || !content->rect()) {
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressLocal_ = parentPlane(screen);
    contentStart_ = previous_ = content->rect()->anchoredPosition;
    velocity_ = {};  // a touch stops the list where it is
}

void ScrollRect::pointerDrag(Vec2 screen) {
    if (!pressed_ || !content || !content->rect()) {
        return;
    }
    const Vec2 local = parentPlane(screen);
    const Vec2 moved{local.x - pressLocal_.x, local.y - pressLocal_.y};
    if (!dragging_) {
        if (std::hypot(moved.x, moved.y) <= dragThreshold) {
            return;
        }
        dragging_ = true;
    }
    const Bounds b = bounds();
    RectTransform& r = *content->rect();
    Vec2 wanted = r.anchoredPosition;
    for (int a = 0; a < 2; ++a) {
        if (movable(b, a)) {
            // Counted from the press, not from the last event, so that rubber banding already
            // applied does not build up.
            axisOf(wanted, a) = axisOf(contentStart_, a) + axisOf(moved, a);
        }
    }
    const Vec2 past = overshoot(b, wanted);
    for (int a = 0; a < 2; ++a) {
        const float p = axisOf(past, a);
        if (p == 0) {
            continue;
        }
        axisOf(wanted, a) -= p;
        if (movementType == ScrollMovement::Elastic) {
            axisOf(wanted, a) += rubberBand(p, b.view[a].max - b.view[a].min);
        }
    }
    r.anchoredPosition = wanted;
}

// `velocity_` is kept, so that the next `update` can carry on the throw.
void ScrollRect::pointerUp(Vec2, bool) {
    pressed_ = false;
    dragging_ = false;
}

void ScrollRect::onDisable() {
    pressed_ = false;
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::update() {
    const float dt = world().time().deltaTime;
    // A frame without elapsed time is skipped, as the drag's speed is a division by `dt`.
    if (!content || !content->rect() || dt <= 0) {
        return;
    }
    RectTransform& r = *content->rect();
    Vec2 position = r.anchoredPosition;
    if (!dragging_) {
        const Bounds b = bounds();
        const Vec2 past = overshoot(b, position);
        for (int a = 0; a < 2; ++a) {
            float& v = axisOf(velocity_, a);
            float& p = axisOf(position, a);
            if (!movable(b, a)) {
                v = 0;
            } else if (movementType == ScrollMovement::Elastic && axisOf(past, a) != 0) {
                const float target = p - axisOf(past, a);
                p = smoothDamp(p, target, v, elasticity, dt);
                if (std::abs(p - target) < 0.01f) {
                    p = target;
                    v = 0;
                }
            } else if (inertia) {
                // The power makes the slowdown independent of the frame rate: two frames of half a
                // second leave the same share as one of a second.
                v *= std::pow(decelerationRate, dt);
                // Decay alone would only approach zero, so slow movement is cut off.
                if (std::abs(v) < 1) {
                    v = 0;
                }
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == ScrollMovement::Clamped) {
            // `b` still fits here because the new position has not yet been written to the rect.
            const Vec2 over = overshoot(b, position);
            for (int a = 0; a < 2; ++a) {
                if (axisOf(over, a) != 0) {
                    axisOf(position, a) -= axisOf(over, a);
                    axisOf(velocity_, a) = 0;
                }
            }
        }
        r.anchoredPosition = position;
    } else if (inertia) {
        // The speed of the last frames of the drag, smoothed so that one jerky frame does not
        // decide the throw.
        const float k = std::min(1.0f, dt * 10);
        for (int a = 0; a < 2; ++a) {
            const float now = (axisOf(position, a) - axisOf(previous_, a)) / dt;
            axisOf(velocity_, a) += (now - axisOf(velocity_, a)) * k;
        }
    }
    previous_ = position;
}

}  // namespace platform
