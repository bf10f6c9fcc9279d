/*
 * Moves the mark along a cosine curve timed from when it was last enabled, relative to the
 * position noted in onCreate.
 */
#include "dialogue/continue_mark.h"

#include <cmath>
#include <numbers>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace zhuxi {

void ContinueMark::onCreate() {
    if (const platform::RectTransform* rect = object().rect()) {
        rest_ = rect->anchoredPosition;
    }
}

void ContinueMark::onEnable() {
    shownAt_ = world().time().time;
    if (platform::RectTransform* rect = object().rect()) {
        rect->anchoredPosition = rest_;
    }
}

void ContinueMark::update() {
    platform::RectTransform* rect = object().rect();
    // Written as a negation so that a NaN period is refused too.
    if (!rect || !(period > 0)) {
        return;
    }
    const double phase = std::fmod(world().time().time - shownAt_, double(period)) / period;
    // With depth 10, phase 0 gives 0, 0.25 gives 5 and 0.5 the full 10.
    const float down =
        depth * 0.5f * (1 - static_cast<float>(std::cos(2 * std::numbers::pi * phase)));
    rect->anchoredPosition = {rest_.x, rest_.y - down};
}

}  // namespace zhuxi
