#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/math/vec.h"
#include "platform/tween/ease.h"
#include "platform/tween/rich_text.h"

namespace platform {

/// How a looping tween or timeline starts its next cycle: from the start again, or by playing
/// the previous cycle backwards.
enum class LoopType { Restart, Yoyo };

/// The life of a tween or timeline. Scheduled: made, or waiting out its delay. Running: started
/// (its start values are read). Complete: reached its end, or was killed with `complete`.
/// Killed: stopped where it stood, by `kill()`, by its owner being disabled or by its target
/// being destroyed.
enum class TweenState { Scheduled, Running, Complete, Killed };

/// Reads the animated property.
template <class T>
using TweenGetter = std::function<T()>;
/// Writes the animated property.
template <class T>
using TweenSetter = std::function<void(T)>;

namespace tween_detail {

/// Reads the animated property when a tween starts and writes it while it plays.
class Driver {
public:
    virtual ~Driver() = default;
    /// Reads the start value; with `relative`, the end value given is an offset from it.
    virtual void begin(bool relative) = 0;
    /// Writes the value at eased progress `p`: 0 is the start, 1 the end; curves may overshoot.
    virtual void apply(float p) = 0;
};

/// What tweens and timelines share: delay, loops, completion and lifetime bindings.
class Playable {
public:
    virtual ~Playable() = default;

    TweenState state() const { return state_; }
    bool ended() const { return state_ == TweenState::Complete || state_ == TweenState::Killed; }

    void setDelay(float seconds);
    void setLoops(int count, LoopType type);
    void setOnComplete(std::function<void()> callback) { onComplete_ = std::move(callback); }
    void setTarget(SceneObject& target) {
        target_ = &target;
        hasTarget_ = true;
    }
    void setOwner(Component& owner) {
        owner_ = &owner;
        ownerDisableCount_ = owner.disableCount();
        hasOwner_ = true;
    }

    /// Stops at once. With `complete` the end value is applied (the tween started first if it
    /// had not) and the completion callback runs; otherwise nothing more is written or called.
    void kill(bool complete);

    /// A standalone step of `dt` seconds.
    void advance(double dt);
    /// Its target is still there and its owner has not been disabled since it was bound.
    bool bindingsHold() const;
    /// Lets go of what the animation captured, once it has ended and left the runner.
    virtual void release() { onComplete_ = nullptr; }
    /// Has been stepped at least once: too late to place it in a timeline.
    bool stepped() const { return stepped_; }
    /// Belongs to a timeline, which times it.
    bool inTimeline() const { return inTimeline_; }
    void markInTimeline() { inTimeline_ = true; }
    /// A zero-length tween with no delay: applied ahead of everything else.
    virtual bool instant() const { return false; }

protected:
    static constexpr double kEpsilon = 1e-5;

    /// Length of one cycle, in seconds.
    virtual double cycleLength() const = 0;
    /// Reaches its start: reads start values.
    virtual void begin() = 0;
    /// Shows the state `local` seconds after the start (delay excluded), `local` within the
    /// finite loops or anywhere for infinite ones.
    virtual void seek(double local) = 0;
    /// Shows the final state of its last cycle.
    virtual void seekEnd() = 0;
    /// After a kill without completing (a timeline's tweens end with it).
    virtual void onKilled() {}

    void start();
    void complete();
    double playLength() const;  // every cycle; infinite when looping forever
    bool cycleForward(long long cycle) const {
        return loopType_ == LoopType::Restart || cycle % 2 == 0;
    }

    TweenState state_ = TweenState::Scheduled;
    float delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    double elapsed_ = 0;

    friend class Timeline;

private:
    std::function<void()> onComplete_;
    Ref<SceneObject> target_;
    Ref<Component> owner_;
    std::uint32_t ownerDisableCount_ = 0;
    bool hasTarget_ = false;
    bool hasOwner_ = false;
    bool stepped_ = false;
    bool inTimeline_ = false;
    bool halted_ = false;  // stopped by kill(), never to be driven again
};

/// One property moving from a start value to an end value.
class Tween final : public Playable {
public:
    Tween(std::unique_ptr<Driver> driver, float duration, Ease defaultEase);

    void setEase(Ease ease) { ease_ = ease; }
    void setRelative(bool relative) { relative_ = relative; }
    Driver* driver() const { return driver_.get(); }
    float duration() const { return duration_; }
    float delay() const { return delay_; }
    /// Delay and every cycle; infinite when looping forever.
    double span() const { return delay_ + playLength(); }
    bool instant() const override { return duration_ <= 0 && delay_ <= 0; }
    void release() override;

protected:
    double cycleLength() const override { return duration_; }
    void begin() override;
    void seek(double local) override;
    void seekEnd() override;

private:
    friend class Timeline;
    void show(long long cycle, double t);

    std::unique_ptr<Driver> driver_;
    float duration_;
    Ease defaultEase_;
    std::optional<Ease> ease_;
    bool relative_ = false;
};

/// Tweens and callbacks placed at time positions, played as one.
class Timeline final : public Playable {
public:
    void insert(double position, std::shared_ptr<Tween> tween);
    void append(std::shared_ptr<Tween> tween) { insert(length_, std::move(tween)); }
    void join(std::shared_ptr<Tween> tween) { insert(lastPosition_, std::move(tween)); }
    void insertCallback(double position, std::function<void()> callback);
    void appendInterval(double seconds);
    void setEase(Ease ease) { ease_ = ease; }
    double length() const { return length_; }
    void release() override;

protected:
    double cycleLength() const override { return length_; }
    void begin() override;
    void seek(double local) override;
    void seekEnd() override;
    void onKilled() override;

private:
    struct Child {
        double position;
        double start;  // position plus the tween's own delay
        std::shared_ptr<Tween> tween;
        double shown = -1;  // local time last shown; negative before the first
    };
    struct Callback {
        double position;
        std::function<void()> call;
        bool fired = false;
    };

    void checkOpen() const;
    void showCycle(long long cycle, double t);
    void showAt(double time, bool forwardCycle);
    bool showChildren(double time, bool rising);
    void nextCycle();

    std::vector<Child> children_;  // by start, then by insertion
    std::vector<Callback> callbacks_;
    std::optional<Ease> ease_;
    double length_ = 0;
    double reserved_ = 0;  // reached by callbacks and intervals
    double lastPosition_ = 0;
    double lastTime_ = 0;
    long long cycle_ = 0;
};

/// Straight interpolation, component by component.
struct LinearPath {
    static float change(float from, float to) { return to - from; }
    static Vec3 change(Vec3 from, Vec3 to) { return to - from; }
    static Color change(Color from, Color to) {
        return {to.r - from.r, to.g - from.g, to.b - from.b, to.a - from.a};
    }
    static float at(float from, float change, float p) { return from + change * p; }
    static Vec3 at(Vec3 from, Vec3 change, float p) { return from + change * p; }
    static Color at(Color from, Color change, float p) {
        return {from.r + change.r * p, from.g + change.g * p, from.b + change.b * p,
                from.a + change.a * p};
    }
};

/// Euler angles turning the shortest way: each angle's change is wrapped into [-180, 180].
struct ShortestEulerPath {
    static Vec3 change(Vec3 from, Vec3 to);
    static Vec3 at(Vec3 from, Vec3 change, float p) { return from + change * p; }
};

/// A driver whose start value can be given instead of read.
template <class T>
class StartsFrom {
public:
    virtual ~StartsFrom() = default;
    virtual void setFrom(T from) = 0;
};

template <class T, class Path>
class ValueDriver final : public Driver, public StartsFrom<T> {
public:
    ValueDriver(TweenGetter<T> get, TweenSetter<T> set, T end)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {}

    void setFrom(T from) override { from_ = from; }
    void begin(bool relative) override {
        start_ = from_ ? *from_ : get_();
        const T end = relative ? start_ + end_ : end_;
        change_ = Path::change(start_, end);
    }
    void apply(float p) override { set_(Path::at(start_, change_, p)); }

private:
    TweenGetter<T> get_;
    TweenSetter<T> set_;
    T end_;
    std::optional<T> from_;
    T start_{};
    T change_{};
};

/// Reveals (or removes) visible characters of rich text, never a tag: from the start text, it
/// removes what the two texts do not share and then types the rest of the end text, at an even
/// number of characters per unit of progress. It writes only when what it shows changes.
class TextDriver final : public Driver, public StartsFrom<std::string> {
public:
    TextDriver(TweenGetter<std::string> get, TweenSetter<std::string> set, std::string end)
        : get_(std::move(get)), set_(std::move(set)), end_(std::move(end)) {}

    void setFrom(std::string from) override { from_ = std::move(from); }
    void begin(bool relative) override;
    void apply(float p) override;

private:
    TweenGetter<std::string> get_;
    TweenSetter<std::string> set_;
    std::string end_;
    std::optional<std::string> from_;
    std::optional<RichText> start_, target_;
    int common_ = 0;
    int shown_ = -1;
};

}  // namespace tween_detail

/// What handles to tweens and timelines share. A default-made handle refers to nothing: it is
/// neither active nor complete and its calls do nothing. A handle stays safe to use after its
/// animation has ended and been discarded by the runner.
///
/// Settings are read when they are needed: delay, from-values and relative before the start,
/// the curve at every step. Set them right after making the animation.
template <class Self, class Impl>
class AnimationHandle {
public:
    AnimationHandle() = default;
    explicit AnimationHandle(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    TweenState state() const { return impl_ ? impl_->state() : TweenState::Killed; }
    /// Made and not yet ended (waiting, delayed or running).
    bool isActive() const {
        return impl_ && (state() == TweenState::Scheduled || state() == TweenState::Running);
    }
    /// Reached its end, or was killed with `complete`.
    bool isComplete() const { return impl_ && state() == TweenState::Complete; }
    void kill(bool complete = false) {
        if (impl_) {
            impl_->kill(complete);
        }
    }

    /// Starts once the frame times it has been advanced by (its first frame's included) add up
    /// to `seconds`.
    Self& setDelay(float seconds) {
        return apply([&](Impl& i) { i.setDelay(seconds); });
    }
    /// `count` cycles in all (1 plays once); -1 loops until killed (not for a tween placed in a
    /// timeline).
    Self& setLoops(int count, LoopType type = LoopType::Restart) {
        return apply([&](Impl& i) { i.setLoops(count, type); });
    }
    /// Called once, when it completes (never when it is killed without completing).
    Self& setOnComplete(std::function<void()> callback) {
        return apply([&](Impl& i) { i.setOnComplete(std::move(callback)); });
    }
    /// Dropped silently, before any further step, once `target` is destroyed.
    Self& setTarget(SceneObject& target) {
        return apply([&](Impl& i) { i.setTarget(target); });
    }
    /// Killed where it stands (no end value, no callback) once `owner` is disabled or destroyed
    /// after this call, even if it is enabled again before the next step.
    Self& setOwner(Component& owner) {
        return apply([&](Impl& i) { i.setOwner(owner); });
    }

protected:
    template <class F>
    Self& apply(F&& f) {
        if (impl_) {
            f(*impl_);
        }
        return static_cast<Self&>(*this);
    }
    std::shared_ptr<Impl> impl_;
};

/// A tween made by `TweenRunner` (or the makers in object_tweens.h).
class TweenHandle : public AnimationHandle<TweenHandle, tween_detail::Tween> {
public:
    using AnimationHandle::AnimationHandle;

    /// Replaces the default curve of its kind.
    TweenHandle& setEase(Ease ease) {
        return apply([&](tween_detail::Tween& t) { t.setEase(ease); });
    }
    /// The end value given is an offset from the start value.
    TweenHandle& setRelative(bool relative = true) {
        return apply([&](tween_detail::Tween& t) { t.setRelative(relative); });
    }
    /// Starts from `from` instead of the value read when it starts. The type must be the tween's
    /// own (float, Vec3, Color or std::string).
    template <class T>
    TweenHandle& setFrom(T from);

private:
    friend class TimelineHandle;
    std::shared_ptr<tween_detail::Tween> impl() const { return impl_; }
};

/// A timeline made by `TweenRunner::timeline()`. It starts on the next advance, runs on linear
/// time unless given a curve, and is as long as its furthest tween, callback or interval. Its
/// tweens read their start values when the timeline's time reaches them, and stop at their ends
/// (a curve that overshoots the timeline's length holds them at their end values). Place
/// everything before its first advance.
class TimelineHandle : public AnimationHandle<TimelineHandle, tween_detail::Timeline> {
public:
    using AnimationHandle::AnimationHandle;

    /// Places `tween` (made, not yet advanced nor placed) to start `position` seconds into the
    /// timeline, plus the tween's own delay. The timeline then times it and kills it with itself;
    /// the tween's own handle, target and owner still stop it alone.
    TimelineHandle& insert(float position, const TweenHandle& tween);
    /// At the current end of the timeline.
    TimelineHandle& append(const TweenHandle& tween);
    /// At the position of the tween, callback or interval placed last.
    TimelineHandle& join(const TweenHandle& tween);
    /// Calls `callback` once per cycle, when the timeline's time reaches `position`.
    TimelineHandle& insertCallback(float position, std::function<void()> callback);
    TimelineHandle& appendCallback(std::function<void()> callback);
    /// Lengthens the timeline by `seconds` of nothing.
    TimelineHandle& appendInterval(float seconds);
    /// Runs the timeline's own time through `ease` over its whole length.
    TimelineHandle& setEase(Ease ease) {
        return apply([&](tween_detail::Timeline& t) { t.setEase(ease); });
    }
    /// Seconds of one cycle.
    float length() const { return impl_ ? static_cast<float>(impl_->length()) : 0.0f; }
};

template <class T>
TweenHandle& TweenHandle::setFrom(T from) {
    using Value = std::conditional_t<std::is_convertible_v<T, std::string>, std::string, T>;
    return apply([&](tween_detail::Tween& t) {
        if (t.ended()) {
            return;
        }
        auto* driver = dynamic_cast<tween_detail::StartsFrom<Value>*>(t.driver());
        PLATFORM_ASSERT(driver, "setFrom: the value type is not the tween's");
        driver->setFrom(Value(std::move(from)));
    });
}

}  // namespace platform
