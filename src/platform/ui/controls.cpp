/*
 * Turns pointer calls into clicks, taps and slider values, and keeps the visuals in step. A button
 * stores only whether it is pressed and derives its tint from that on each update. A slider sends
 * pointer positions through follow() to setValue(), which clamps, stores, moves the fill and
 * handle, and then notifies.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"

namespace platform {

UiGraphic* Button::graphic() const {
    if (UiGraphic* g = targetGraphic.get()) {
        return g;
    }
    return object().getComponent<UiGraphic>();
}

void Button::update() {
    if (UiGraphic* g = graphic()) {
        // Disabled wins over pressed, so a button switched off in mid-press shows the disabled
        // colour at its next update.
        g->stateTint = !interactable ? disabledColor : pressed_ ? pressedColor : Color::white();
    }
}

// Drops a press in progress and clears the tint, so the graphic is not left coloured by a button
// that is off.
void Button::onDisable() {
    pressed_ = false;
    if (UiGraphic* g = graphic()) {
        g->stateTint = Color::white();
    }
}

void Button::pointerDown(Vec2) {
    pressed_ = true;
    update();
}

void Button::pointerUp(Vec2, bool over) {
    pressed_ = false;
    update();
    // acceptsPointer() is asked again because the button may have been disabled since the press
    // began. The pressed state and tint are already reset when the handlers run.
    if (over && acceptsPointer()) {
        onClick.invoke(world().log());
    }
}

void Button::pointerCancel() {
    pressed_ = false;
    update();
}

void TapHandler::pointerUp(Vec2, bool over) {
    if (over && acceptsPointer()) {
        onTap.invoke(world().log());
    }
}

float Slider::clamped(float v) const {
    // The bounds may be given in reverse, and std::clamp requires the lower one first.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // Equal bounds would divide by zero. Reversed bounds work: from 10 to 0, a value of 2.5 gives
    // 0.75.
    if (maxValue == minValue) {
        return 0;
    }
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setValue(float v) {
    v = clamped(v);
    // Compared after clamping, so dragging on past an end fires nothing more. The value is stored
    // before the event, so handlers that read it see the new one.
    const bool changed = v != value;
    value = v;
    updateVisuals();
    if (changed) {
        onValueChanged.invoke(world().log(), value);
    }
}

void Slider::update() {
    value = clamped(value);
    updateVisuals();
}

void Slider::updateVisuals() {
    const float n = normalizedValue();
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const auto setAxis = [horizontal](Vec2& v, float x) { (horizontal ? v.x : v.y) = x; };
    if (SceneObject* fill = fillRect.get(); fill && fill->rect()) {
        RectTransform& r = *fill->rect();
        // For n = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed, with the handle at
        // 0.25 or 0.75. The other axis keeps its anchors.
        setAxis(r.anchorMin, reversed ? 1 - n : 0);
        setAxis(r.anchorMax, reversed ? 1 : n);
    }
    if (SceneObject* handle = handleRect.get(); handle && handle->rect()) {
        RectTransform& r = *handle->rect();
        setAxis(r.anchorMin, reversed ? 1 - n : n);
        setAxis(r.anchorMax, reversed ? 1 - n : n);
    }
}

void Slider::follow(Vec2 screen) {
    const SceneObject* area = &object();
    if (SceneObject* h = handleRect.get(); h && h->parent() && h->parent()->rect()) {
        area = h->parent();
    } else if (SceneObject* f = fillRect.get(); f && f->parent() && f->parent()->rect()) {
        area = f->parent();
    }
    const FloatRect r = localRect(*area);
    // Going through the inverse transform lets the slide area be moved, scaled or rotated.
    const Vec3 local = area->localToWorld().inverse().apply({screen.x, screen.y, 0});
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const float extent = horizontal ? r.w : r.h;
    // An area without extent gives no position to read, so the value stays as it is.
    if (extent <= 0) {
        return;
    }
    float n = horizontal ? (local.x - r.x) / r.w : (local.y - r.y) / r.h;
    n = std::clamp(n, 0.0f, 1.0f);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) {
        n = 1 - n;
    }
    // With a range of 10 to 20 running right to left, a pointer a quarter of the way from the left
    // has n = 0.25, flipped to 0.75, which sets 17.5.
    setValue(minValue + n * (maxValue - minValue));
}

}  // namespace platform
