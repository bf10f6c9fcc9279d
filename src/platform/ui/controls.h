#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

namespace platform {

/// A UI component that takes the pointer when a tap lands on a tap target at or under its
/// object. Positions are screen pixels, origin bottom left.
class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    /// Whether it takes the press now; one that does not still hides what lies beneath.
    virtual bool acceptsPointer() const = 0;
    virtual void pointerDown(Vec2 /*screen*/) {}
    virtual void pointerDrag(Vec2 /*screen*/) {}
    /// The press ended; `over` tells whether it ended over this element's tap targets.
    virtual void pointerUp(Vec2 /*screen*/, bool /*over*/) {}
    /// A drag-taking element above this one took the press over: it ends without effect.
    virtual void pointerCancel() {}
    /// Handles the moves of a press itself (a slider, a scroll view). A press on an element
    /// that does not is also offered to the nearest drag-taking element above it.
    virtual bool takesDrag() const { return false; }
    /// Has made the current press its own drag; checked after each `pointerDrag`.
    virtual bool dragging() const { return false; }
};

/// Fires `onClick` when a press that began on it ends over it.
class Button : public Component, public PointerTarget {
public:
    bool interactable = true;
    UiEvent<> onClick;
    /// Tinted while pressed or not interactable; the object's own graphic when none.
    Ref<UiGraphic> targetGraphic;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void update() override;
    void onDisable() override;
    bool acceptsPointer() const override { return interactable && activeAndEnabled(); }
    void pointerDown(Vec2 screen) override;
    void pointerUp(Vec2 screen, bool over) override;
    void pointerCancel() override;

private:
    UiGraphic* graphic() const;
    bool pressed_ = false;

public:
    static void describe(ComponentTypeBuilder<Button>& type) {
        type.field("interactable", &Button::interactable)
            .field("onClick", &Button::onClick)
            .field("targetGraphic", &Button::targetGraphic)
            .field("pressedColor", &Button::pressedColor)
            .field("disabledColor", &Button::disabledColor);
    }
};

/// Fires `onTap` when a press that began on its object's tap target ends over it.
class TapHandler : public Component, public PointerTarget {
public:
    UiEvent<> onTap;

    bool acceptsPointer() const override { return activeAndEnabled(); }
    void pointerUp(Vec2 screen, bool over) override;

    static void describe(ComponentTypeBuilder<TapHandler>& type) {
        type.field("onTap", &TapHandler::onTap);
    }
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// A value between `minValue` and `maxValue` set by pressing and dragging along it. `fillRect`
/// stretches from the start to the value and `handleRect` sits at the value; the value follows
/// the pointer across the handle's parent (the slide area), else the fill's parent, else the
/// slider's own rect.
class Slider : public Component, public PointerTarget {
public:
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<SceneObject> fillRect;
    Ref<SceneObject> handleRect;
    /// Fired with the new value whenever it changes through `setValue` or the pointer.
    UiEvent<float> onValueChanged;

    /// Clamps (and rounds, with `wholeNumbers`) the value, moves the fill and handle, and fires
    /// `onValueChanged` if the value changed. Writing `value` directly moves them on the next
    /// frame and fires nothing.
    void setValue(float v);
    float normalizedValue() const;
    /// A press on it has not ended yet: its value may change again next frame.
    bool held() const { return held_; }

    void onCreate() override { updateVisuals(); }
    void onDisable() override { held_ = false; }
    void update() override;
    bool acceptsPointer() const override { return interactable && activeAndEnabled(); }
    void pointerDown(Vec2 screen) override {
        held_ = true;
        follow(screen);
    }
    void pointerDrag(Vec2 screen) override { follow(screen); }
    void pointerUp(Vec2, bool) override { held_ = false; }
    void pointerCancel() override { held_ = false; }
    bool takesDrag() const override { return true; }

private:
    float clamped(float v) const;
    void follow(Vec2 screen);
    void updateVisuals();

    bool held_ = false;

public:
    static void describe(ComponentTypeBuilder<Slider>& type) {
        type.field("value", &Slider::value)
            .field("minValue", &Slider::minValue)
            .field("maxValue", &Slider::maxValue)
            .field("wholeNumbers", &Slider::wholeNumbers)
            .field("interactable", &Slider::interactable)
            .field("direction", &Slider::direction,
                   {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
            .field("fillRect", &Slider::fillRect)
            .field("handleRect", &Slider::handleRect)
            .field("onValueChanged", &Slider::onValueChanged);
    }
};

}  // namespace platform
