/*
 * Builds tweens that animate a scene object's properties through getter and setter callbacks.
 * Whole-vector moves go through tweenVector(), single axes through axisTween() and tweenFloat(),
 * and alpha through tweenFloat() too. Each path ends at the tween service of the object's own
 * world, and bound() then sets the object as the tween's target. That last step matters because
 * the callbacks hold a bare pointer to the object; a new kind of tween must go through it as well.
 */
#include "platform/tween/object_tweens.h"

#include "platform/core/world.h"

namespace platform {
namespace {

// Returns a reference into v, so v must outlive its use; a value other than X or Y selects z.
float& coordinate(Vec3& v, VectorAxis axis) {
    return axis == VectorAxis::X ? v.x : axis == VectorAxis::Y ? v.y : v.z;
}

// The accessors capture the object itself: the binding stops the tween before it is gone.
TweenHandle bound(SceneObject& object, TweenHandle tween) {
    return tween.setTarget(object);
}

// The member pointers choose the property, so position, local position and local scale share this
// one body. get and set must name the same property.
TweenHandle axisTween(SceneObject& o, VectorAxis axis, float to, float duration,
                      Vec3 (SceneObject::*get)() const, void (SceneObject::*set)(Vec3)) {
    // Capturing the pointer by value copies the address, not the object, and gives the callbacks
    // no ownership.
    SceneObject* p = &o;
    return tweenFloat(
        o,
        [p, axis, get] {
            Vec3 v = (p->*get)();
            return coordinate(v, axis);
        },
        [p, axis, get, set](float value) {
            // The vector is read afresh at every step, so the other two coordinates keep what
            // others wrote meanwhile. With x driven to 5 while y has moved from 2 to 7, (1, 7, 3)
            // becomes (5, 7, 3). Tweens on different axes can therefore run together.
            Vec3 v = (p->*get)();
            coordinate(v, axis) = value;
            (p->*set)(v);
        },
        to, duration);
}

}  // namespace

// Each step writes all three coordinates, so unlike two single-axis tweens, this one overwrites an
// axis tween running on the same position.
TweenHandle tweenPosition(SceneObject& o, Vec3 to, float duration) {
    SceneObject* p = &o;
    return tweenVector(
        o, [p] { return p->position(); }, [p](Vec3 v) { p->setPosition(v); }, to, duration);
}

TweenHandle tweenPosition(SceneObject& o, VectorAxis axis, float to, float duration) {
    return axisTween(o, axis, to, duration, &SceneObject::position, &SceneObject::setPosition);
}

TweenHandle tweenLocalPosition(SceneObject& o, Vec3 to, float duration) {
    SceneObject* p = &o;
    return tweenVector(
        o, [p] { return p->localPosition(); }, [p](Vec3 v) { p->setLocalPosition(v); }, to,
        duration);
}

TweenHandle tweenLocalPosition(SceneObject& o, VectorAxis axis, float to, float duration) {
    return axisTween(o, axis, to, duration, &SceneObject::localPosition,
                     &SceneObject::setLocalPosition);
}

TweenHandle tweenLocalScale(SceneObject& o, Vec3 to, float duration) {
    SceneObject* p = &o;
    return tweenVector(
        o, [p] { return p->localScale(); }, [p](Vec3 v) { p->setLocalScale(v); }, to, duration);
}

TweenHandle tweenLocalScale(SceneObject& o, VectorAxis axis, float to, float duration) {
    return axisTween(o, axis, to, duration, &SceneObject::localScale, &SceneObject::setLocalScale);
}

// Angles go to eulerTo() instead of tweenVector(), so this function has to call bound() itself.
TweenHandle tweenRotation(SceneObject& o, Vec3 to, float duration) {
    SceneObject* p = &o;
    return bound(o,
                 tweensOf(o.world()).eulerTo([p] { return p->eulerAngles(); },
                                             [p](Vec3 v) { p->setEulerAngles(v); }, to, duration));
}

TweenHandle tweenLocalRotation(SceneObject& o, Vec3 to, float duration) {
    SceneObject* p = &o;
    return bound(
        o, tweensOf(o.world()).eulerTo([p] { return p->localEulerAngles(); },
                                       [p](Vec3 v) { p->setLocalEulerAngles(v); }, to, duration));
}

TweenHandle tweenFloat(SceneObject& target, TweenGetter<float> get, TweenSetter<float> set,
                       float to, float duration) {
    return bound(target,
                 tweensOf(target.world()).floatTo(std::move(get), std::move(set), to, duration));
}

TweenHandle tweenVector(SceneObject& target, TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 to,
                        float duration) {
    return bound(target,
                 tweensOf(target.world()).vectorTo(std::move(get), std::move(set), to, duration));
}

TweenHandle tweenColor(SceneObject& target, TweenGetter<Color> get, TweenSetter<Color> set,
                       Color to, float duration) {
    return bound(target,
                 tweensOf(target.world()).colorTo(std::move(get), std::move(set), to, duration));
}

// Both callbacks need get, so it is copied into each of them rather than moved.
TweenHandle tweenAlpha(SceneObject& target, TweenGetter<Color> get, TweenSetter<Color> set,
                       float to, float duration) {
    return tweenFloat(
        target, [get] { return get().a; },
        [get, set](float a) {
            // Reads the current colour first so that only alpha changes; red, green and blue set
            // by other code during the fade survive.
            Color c = get();
            c.a = a;
            set(c);
        },
        to, duration);
}

TweenHandle tweenText(SceneObject& target, TweenGetter<std::string> get,
                      TweenSetter<std::string> set, std::string to, float duration) {
    return bound(
        target,
        tweensOf(target.world()).textTo(std::move(get), std::move(set), std::move(to), duration));
}

// A timeline has its own handle type, which bound() does not take, so the target is set here
// directly.
TimelineHandle makeTimeline(SceneObject& target) {
    return tweensOf(target.world()).timeline().setTarget(target);
}

}  // namespace platform
