#pragma once

#include <string>

#include "platform/core/scene_object.h"
#include "platform/tween/tween_runner.h"

namespace platform {

/// Tweens of scene objects, made on the world's runner (`tweensOf`) and bound to the object:
/// they are dropped when it is destroyed. Bind an owner with `setOwner(component)`. Positions
/// are not snapped to whole units.
///
/// Other facilities add makers for their own components the same way: a getter/setter pair on
/// the component, handed to `tweenFloat`/`tweenColor`/`tweenAlpha`/`tweenText` with the
/// component's object as target.

enum class VectorAxis { X, Y, Z };

/// World position.
TweenHandle tweenPosition(SceneObject& object, Vec3 to, float duration);
/// One coordinate of the world position, the others left as they are at each step.
TweenHandle tweenPosition(SceneObject& object, VectorAxis axis, float to, float duration);
/// Local position (for UI objects the position their rect is anchored at).
TweenHandle tweenLocalPosition(SceneObject& object, Vec3 to, float duration);
TweenHandle tweenLocalPosition(SceneObject& object, VectorAxis axis, float to, float duration);
TweenHandle tweenLocalScale(SceneObject& object, Vec3 to, float duration);
TweenHandle tweenLocalScale(SceneObject& object, VectorAxis axis, float to, float duration);
/// World rotation to Euler angles in degrees, each angle turning the shortest way.
TweenHandle tweenRotation(SceneObject& object, Vec3 to, float duration);
/// Local Euler angles in degrees, each turning the shortest way.
TweenHandle tweenLocalRotation(SceneObject& object, Vec3 to, float duration);

/// A property of `target` (or of something that lives as long as it) through accessors.
TweenHandle tweenFloat(SceneObject& target, TweenGetter<float> get, TweenSetter<float> set,
                       float to, float duration);
TweenHandle tweenVector(SceneObject& target, TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 to,
                        float duration);
TweenHandle tweenColor(SceneObject& target, TweenGetter<Color> get, TweenSetter<Color> set,
                       Color to, float duration);
/// Only the alpha of a colour; red, green and blue are read afresh at each step.
TweenHandle tweenAlpha(SceneObject& target, TweenGetter<Color> get, TweenSetter<Color> set,
                       float to, float duration);
/// Rich text revealed or removed character by character (linear unless given a curve).
TweenHandle tweenText(SceneObject& target, TweenGetter<std::string> get,
                      TweenSetter<std::string> set, std::string to, float duration);

/// The `color` of a component that has one (sprites, UI images and texts), bound to its object.
template <class G>
TweenHandle tweenColorOf(G& graphic, Color to, float duration) {
    const Ref<G> ref(&graphic);
    return tweenColor(
        graphic.object(), [ref] { return ref ? ref->color : Color{}; },
        [ref](Color c) {
            if (ref) {
                ref->color = c;
            }
        },
        to, duration);
}

/// Only the alpha of such a component's `color`.
template <class G>
TweenHandle tweenAlphaOf(G& graphic, float to, float duration) {
    const Ref<G> ref(&graphic);
    return tweenAlpha(
        graphic.object(), [ref] { return ref ? ref->color : Color{}; },
        [ref](Color c) {
            if (ref) {
                ref->color = c;
            }
        },
        to, duration);
}

/// An empty timeline bound to `target`.
TimelineHandle makeTimeline(SceneObject& target);

}  // namespace platform
