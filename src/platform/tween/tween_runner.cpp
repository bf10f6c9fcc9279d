/*
 * Collects newly made tweens and timelines in a waiting list, moves them into the running list at
 * the next advance, steps them there and drops those that ended. The typed makers wrap their
 * accessors in a driver and go through add(), which shares the new tween between pending_ and the
 * returned handle. Timelines take the same route without a driver. Playables that sit in a
 * timeline are not stepped from here and leave the running list at the end of the advance.
 */
#include "platform/tween/tween_runner.h"

#include <algorithm>

#include "platform/core/world.h"

namespace platform {

using tween_detail::LinearPath;
using tween_detail::ShortestEulerPath;
using tween_detail::TextDriver;
using tween_detail::ValueDriver;

void TweenRunner::advance(World& /*world*/, float deltaTime) {
    advance(deltaTime);
}

void TweenRunner::advance(float deltaTime) {
    PLATFORM_ASSERT(!advancing_, "TweenRunner::advance called from inside an advance");
    advancing_ = true;
    const std::size_t firstNew = active_.size();
    // Appending keeps the order of making, and firstNew marks where the newcomers begin: with 3
    // running and 2 pending, firstNew is 3 and the first pass looks at indices 3 and 4 only.
    for (auto& p : pending_) {
        active_.push_back(std::move(p));
    }
    // The moved-from pointers left in pending_ are null, so they must go before a callback adds to
    // the list or activeCount() dereferences its entries.
    pending_.clear();
    // A zero-length tween sets a pose at once (a turn, a jump); what else starts in this
    // advance must read that pose as its start, whatever was made first.
    for (std::size_t i = firstNew; i < active_.size(); ++i) {
        if (active_[i]->instant() && !active_[i]->inTimeline()) {
            active_[i]->advance(deltaTime);
        }
    }
    // Callbacks may make tweens (into pending_) but never touch active_.
    for (const auto& p : active_) {
        // A tween that ended in the pass above is skipped here, so it is not stepped twice.
        if (!p->ended() && !p->inTimeline()) {
            p->advance(deltaTime);
        }
    }
    // Erasing waits until both loops are done, since it shifts the elements they walk over. Only
    // playables that ended outside a timeline get release(); those in a timeline are dropped from
    // the list without it.
    std::erase_if(active_, [](const std::shared_ptr<tween_detail::Playable>& p) {
        if (p->ended() && !p->inTimeline()) {
            p->release();
            return true;
        }
        return p->inTimeline();
    });
    advancing_ = false;
}

TweenHandle TweenRunner::add(std::unique_ptr<tween_detail::Driver> driver, float duration,
                             Ease ease) {
    auto tween = std::make_shared<tween_detail::Tween>(std::move(driver), duration, ease);
    // The list takes its copy of the pointer first, because the move into the handle leaves the
    // local one empty.
    pending_.push_back(tween);
    return TweenHandle(std::move(tween));
}

TweenHandle TweenRunner::floatTo(TweenGetter<float> get, TweenSetter<float> set, float end,
                                 float duration) {
    return add(
        std::make_unique<ValueDriver<float, LinearPath>>(std::move(get), std::move(set), end),
        duration, kDefaultEase);
}

TweenHandle TweenRunner::vectorTo(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end,
                                  float duration) {
    return add(std::make_unique<ValueDriver<Vec3, LinearPath>>(std::move(get), std::move(set), end),
               duration, kDefaultEase);
}

TweenHandle TweenRunner::colorTo(TweenGetter<Color> get, TweenSetter<Color> set, Color end,
                                 float duration) {
    return add(
        std::make_unique<ValueDriver<Color, LinearPath>>(std::move(get), std::move(set), end),
        duration, kDefaultEase);
}

TweenHandle TweenRunner::eulerTo(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end,
                                 float duration) {
    return add(
        std::make_unique<ValueDriver<Vec3, ShortestEulerPath>>(std::move(get), std::move(set), end),
        duration, kDefaultEase);
}

TweenHandle TweenRunner::textTo(TweenGetter<std::string> get, TweenSetter<std::string> set,
                                std::string end, float duration) {
    return add(std::make_unique<TextDriver>(std::move(get), std::move(set), std::move(end)),
               duration, kDefaultTextEase);
}

TimelineHandle TweenRunner::timeline() {
    auto timeline = std::make_shared<tween_detail::Timeline>();
    pending_.push_back(timeline);
    return TimelineHandle(std::move(timeline));
}

std::size_t TweenRunner::activeCount() const {
    // Pending entries count too, so a tween is included as soon as it is made. Ended ones may
    // still sit in active_ until the advance finishes, hence the filter.
    const auto live = [](const std::shared_ptr<tween_detail::Playable>& p) {
        return !p->ended() && !p->inTimeline();
    };
    return static_cast<std::size_t>(std::count_if(active_.begin(), active_.end(), live) +
                                    std::count_if(pending_.begin(), pending_.end(), live));
}

TweenRunner& tweensOf(const World& world) {
    TweenRunner* runner = world.service<TweenRunner>();
    PLATFORM_ASSERT(runner, "the world has no TweenRunner service (World::setService)");
    return *runner;
}

}  // namespace platform
