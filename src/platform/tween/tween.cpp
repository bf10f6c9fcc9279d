/*
 * Plays animations as a function of time: steps add up to an elapsed time, and what lies past the
 * delay selects the cycle and value to show. Playable keeps the state and calls begin() once,
 * before the first seek() or seekEnd(). A Tween turns local time into eased progress for its
 * driver, which reads the start value and writes through the setter. A Timeline never advances its
 * tweens; it starts, seeks and completes them from its own time.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace tween_detail {

// Playable -----------------------------------------------------------------------------------

void Playable::setDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
}

void Playable::setLoops(int count, LoopType type) {
    PLATFORM_ASSERT(count == -1 || count >= 1, "loops: a count of cycles, or -1 for ever");
    loops_ = count;
    loopType_ = type;
}

// A null reference cannot tell a binding never made from one whose object is gone, hence the
// flags. The disable count also catches an owner disabled and enabled again between steps.
bool Playable::bindingsHold() const {
    if (hasTarget_) {
        const SceneObject* target = target_.get();
        if (!target || target->destroyed()) {
            return false;
        }
    }
    if (hasOwner_) {
        const Component* owner = owner_.get();
        if (!owner || owner->destroyed() || owner->disableCount() != ownerDisableCount_) {
            return false;
        }
    }
    return true;
}

// A zero-length cycle gives 0 even with endless loops, so the animation ends at once instead of
// never. A cycle of 2 with 3 loops gives 6.
double Playable::playLength() const {
    const double cycle = cycleLength();
    if (cycle <= 0) {
        return 0;
    }
    return loops_ < 0 ? std::numeric_limits<double>::infinity() : cycle * loops_;
}

void Playable::start() {
    state_ = TweenState::Running;
    begin();
}

// The state is set and the callback moved out before the call, so a callback may kill this
// animation without effect, or set a new callback without destroying the running one.
void Playable::complete() {
    state_ = TweenState::Complete;
    if (onComplete_) {
        const auto callback = std::move(onComplete_);
        onComplete_ = nullptr;
        callback();
    }
}

// Completing starts a scheduled animation first, because seekEnd() needs what begin() reads. If a
// binding no longer holds, this becomes a plain kill and writes nothing.
void Playable::kill(bool complete) {
    if (ended()) {
        return;
    }
    // showChildren() keeps driving tweens that completed by themselves, for later cycles; this
    // flag excludes those completed by a kill.
    halted_ = true;
    if (complete && bindingsHold()) {
        if (state_ == TweenState::Scheduled) {
            start();
        }
        seekEnd();
        if (!ended()) {
            this->complete();
        }
        return;
    }
    state_ = TweenState::Killed;
    onKilled();
}

void Playable::advance(double dt) {
    if (ended()) {
        return;
    }
    if (!bindingsHold()) {
        state_ = TweenState::Killed;
        onKilled();
        return;
    }
    stepped_ = true;
    elapsed_ += dt;
    if (state_ == TweenState::Scheduled) {
        if (elapsed_ < delay_ - kEpsilon) {
            return;
        }
        start();
    }
    // Time beyond the delay is kept: a delay of 0.5 and a first step of 0.75 give local time 0.25.
    const double local = std::max(0.0, elapsed_ - delay_);
    if (local >= playLength() - kEpsilon) {
        seekEnd();
        if (!ended()) {
            complete();
        }
    } else {
        seek(local);
    }
}

// Tween --------------------------------------------------------------------------------------

Tween::Tween(std::unique_ptr<Driver> driver, float duration, Ease defaultEase)
    : driver_(std::move(driver)), duration_(std::max(0.0f, duration)), defaultEase_(defaultEase) {}

void Tween::begin() {
    driver_->begin(relative_);
}

// With a duration of 2 and 3 loops, local time 5 is cycle 2 at t = 1. The cap keeps time 6 in
// cycle 2 instead of opening a fourth cycle.
void Tween::seek(double local) {
    long long cycle = duration_ > 0 ? static_cast<long long>(std::floor(local / duration_)) : 0;
    if (loops_ > 0) {
        cycle = std::min<long long>(cycle, loops_ - 1);
    }
    show(cycle, local - static_cast<double>(cycle) * duration_);
}

// A yoyo of 2 loops ends on backward cycle 1, so at its start value. An endless tween uses forward
// cycle 0, so its end value.
void Tween::seekEnd() {
    show(loops_ < 0 ? 0 : loops_ - 1, duration_);
}

void Tween::show(long long cycle, double t) {
    double p = duration_ > 0 ? std::clamp(t / duration_, 0.0, 1.0) : 1.0;
    // Flipped before the curve is applied, so a backward cycle retraces the forward one: a quarter
    // in, it shows the curve at 0.75.
    if (!cycleForward(cycle)) {
        p = 1 - p;
    }
    driver_->apply(evaluate(ease_.value_or(defaultEase_), static_cast<float>(p)));
}

void Tween::release() {
    driver_.reset();
    Playable::release();
}

// Timeline -----------------------------------------------------------------------------------

void Timeline::checkOpen() const {
    PLATFORM_ASSERT(!stepped(),
                    "place tweens and callbacks in a timeline before its first advance");
}

void Timeline::insert(double position, std::shared_ptr<Tween> tween) {
    checkOpen();
    PLATFORM_ASSERT(!tween->stepped() && !tween->inTimeline(),
                    "a tween placed in a timeline must be new and in no other timeline");
    tween->markInTimeline();
    if (ended()) {
        tween->kill(false);
        return;
    }
    position = std::max(0.0, position);
    lastPosition_ = position;
    length_ = std::max(length_, position + tween->span());
    const auto later = std::upper_bound(children_.begin(), children_.end(), position,
                                        [](double p, const Child& c) { return p < c.position; });
    children_.insert(later, Child{position, position, std::move(tween)});
}

void Timeline::insertCallback(double position, std::function<void()> callback) {
    checkOpen();
    position = std::max(0.0, position);
    lastPosition_ = position;
    // begin() recomputes the length from the tweens' spans; reserved_ keeps a callback that lies
    // beyond them inside the timeline.
    reserved_ = std::max(reserved_, position);
    length_ = std::max(length_, position);
    callbacks_.push_back({position, std::move(callback)});
}

void Timeline::appendInterval(double seconds) {
    checkOpen();
    lastPosition_ = length_;
    length_ += std::max(0.0, seconds);
    reserved_ = std::max(reserved_, length_);
}

void Timeline::begin() {
    // Delays and loops set on a tween after it was placed still count.
    length_ = reserved_;
    for (Child& c : children_) {
        PLATFORM_ASSERT(c.tween->span() < std::numeric_limits<double>::infinity(),
                        "a tween in a timeline cannot loop for ever");
        // A tween placed at 1 with delay 0.5 and duration 2 starts at 1.5 and needs a length of
        // 3.5.
        c.start = c.position + c.tween->delay();
        length_ = std::max(length_, c.position + c.tween->span());
    }
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Child& a, const Child& b) { return a.start < b.start; });
    std::stable_sort(callbacks_.begin(), callbacks_.end(),
                     [](const Callback& a, const Callback& b) { return a.position < b.position; });
}

void Timeline::seek(double local) {
    long long target = static_cast<long long>(std::floor(local / length_));
    if (loops_ > 0) {
        target = std::min<long long>(target, loops_ - 1);
    }
    // Cycles jumped over in one step are first played to their end, so their callbacks still fire.
    // With length 2 and endless loops, a first step to 5 shows cycles 0 and 1 at 2, then cycle 2
    // at 1.
    while (cycle_ < target) {
        showCycle(cycle_, length_);
        if (ended()) {
            return;
        }
        nextCycle();
        ++cycle_;
    }
    showCycle(cycle_, local - static_cast<double>(cycle_) * length_);
}

void Timeline::seekEnd() {
    const long long last = loops_ < 0 ? cycle_ : loops_ - 1;
    while (cycle_ < last) {
        showCycle(cycle_, length_);
        if (ended()) {
            return;
        }
        nextCycle();
        ++cycle_;
    }
    showCycle(cycle_, length_);
}

void Timeline::showCycle(long long cycle, double t) {
    const bool forward = cycleForward(cycle);
    const double linear = forward ? t : length_ - t;
    // An overshooting curve can give a time outside the length; showChildren() clamps it for each
    // tween.
    const double time = ease_ && length_ > 0
                            ? length_ * evaluate(*ease_, static_cast<float>(linear / length_))
                            : linear;
    showAt(time, forward);
}

// The direction of time sets the order in which tweens are visited, while the direction of the
// cycle sets the side from which callbacks are reached. A curve can make the two differ.
void Timeline::showAt(double time, bool forwardCycle) {
    const bool rising = time >= lastTime_;
    lastTime_ = time;
    if (!showChildren(time, rising)) {
        return;
    }
    for (Callback& c : callbacks_) {
        const bool reached =
            forwardCycle ? time >= c.position - kEpsilon : time <= c.position + kEpsilon;
        if (c.fired || !reached) {
            continue;
        }
        c.fired = true;
        c.call();
        if (ended()) {
            return;
        }
    }
}

bool Timeline::showChildren(double time, bool rising) {
    // Going forward the later tweens write last, going back the earlier ones: a property handed
    // from one tween to the next shows the one whose time it is.
    const auto visit = [&](Child& c) {
        Tween& tween = *c.tween;
        if (tween.halted_ || tween.state_ == TweenState::Killed) {
            return true;
        }
        if (!tween.bindingsHold()) {
            tween.state_ = TweenState::Killed;
            return true;
        }
        const double local = time - c.start;
        if (tween.state_ == TweenState::Scheduled) {
            // Left scheduled, so its start value is read only when time gets there, after earlier
            // tweens have written theirs.
            if (local < -kEpsilon) {
                return true;
            }
            tween.start();
        }
        const double end = tween.playLength();
        const double shown = std::clamp(local, 0.0, end);
        // A tween resting at either end is not written again, so it leaves the property to another
        // tween moving it.
        if (shown == c.shown) {
            return true;
        }
        c.shown = shown;
        if (shown >= end - kEpsilon) {
            tween.seekEnd();
            // Later cycles find the tween already complete, so its completion callback does not
            // run again.
            if (tween.state_ == TweenState::Running) {
                tween.complete();
            }
        } else {
            tween.seek(shown);
        }
        return !ended();
    };
    if (rising) {
        return std::all_of(children_.begin(), children_.end(), visit);
    }
    return std::all_of(children_.rbegin(), children_.rend(), visit);
}

void Timeline::nextCycle() {
    // A restart needs no rewind of its own: time falling back to the start shows every tween
    // begun so far at its start, the earliest last.
    for (Callback& c : callbacks_) {
        c.fired = false;
    }
}

void Timeline::onKilled() {
    for (Child& c : children_) {
        if (!c.tween->ended()) {
            c.tween->state_ = TweenState::Killed;
        }
    }
}

void Timeline::release() {
    for (Child& c : children_) {
        c.tween->release();
    }
    children_.clear();
    callbacks_.clear();
    Playable::release();
}

// Drivers -------------------------------------------------------------------------------------

Vec3 ShortestEulerPath::change(Vec3 from, Vec3 to) {
    // Going from 350 to 10 is a change of -340, wrapped to 20. A change of 360 becomes 0.
    const auto wrap = [](float degrees) {
        float d = std::fmod(degrees, 360.0f);
        if (d > 180) {
            d -= 360;
        } else if (d < -180) {
            d += 360;
        }
        return d;
    };
    return {wrap(to.x - from.x), wrap(to.y - from.y), wrap(to.z - from.z)};
}

void TextDriver::begin(bool relative) {
    std::string start = from_ ? *from_ : get_();
    target_.emplace(relative ? start + end_ : end_);
    start_.emplace(start);
    common_ = RichText::commonPrefix(*start_, *target_);
    shown_ = -1;
}

// Counts removed units first, then typed ones. "Hello" to "Help" shares 3, removes 2 and types 1,
// a total of 3: p = 0.5 gives n = 1 and "Hell", n = 2 gives "Hel", n = 3 "Help".
void TextDriver::apply(float p) {
    const int removed = start_->length() - common_;
    const int total = removed + target_->length() - common_;
    // The small slack keeps a count that lands on a whole character from rounding down.
    const int n = p >= 1 ? total
                         : std::clamp(static_cast<int>(std::floor(
                                          std::max(0.0f, p) * static_cast<double>(total) + 1e-4)),
                                      0, total);
    if (n == shown_) {
        return;
    }
    shown_ = n;
    // Both ends write the whole original text, since prefix() would drop tag pairs that have no
    // content.
    if (n == total) {
        set_(target_->text());
    } else if (n == 0) {
        set_(start_->text());
    } else if (n <= removed) {
        set_(start_->prefix(start_->length() - n));
    } else {
        set_(target_->prefix(common_ + n - removed));
    }
}

}  // namespace tween_detail

// Handles ------------------------------------------------------------------------------------

TimelineHandle& TimelineHandle::insert(float position, const TweenHandle& tween) {
    if (impl_ && tween) {
        impl_->insert(position, tween.impl());
    }
    return *this;
}

TimelineHandle& TimelineHandle::append(const TweenHandle& tween) {
    if (impl_ && tween) {
        impl_->append(tween.impl());
    }
    return *this;
}

TimelineHandle& TimelineHandle::join(const TweenHandle& tween) {
    if (impl_ && tween) {
        impl_->join(tween.impl());
    }
    return *this;
}

TimelineHandle& TimelineHandle::insertCallback(float position, std::function<void()> callback) {
    return apply(
        [&](tween_detail::Timeline& t) { t.insertCallback(position, std::move(callback)); });
}

// The length does not change, so a tween appended next starts at the same position as this
// callback.
TimelineHandle& TimelineHandle::appendCallback(std::function<void()> callback) {
    return apply(
        [&](tween_detail::Timeline& t) { t.insertCallback(t.length(), std::move(callback)); });
}

TimelineHandle& TimelineHandle::appendInterval(float seconds) {
    return apply([&](tween_detail::Timeline& t) { t.appendInterval(seconds); });
}

}  // namespace platform
