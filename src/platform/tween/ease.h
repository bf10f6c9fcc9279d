#pragma once

namespace platform {

/// Robert Penner's easing curves. Back overshoots by 1.70158; elastic has amplitude 1 and period
/// 0.3 (in-out elastic spreads it to 0.3 × 1.5 over the whole curve, as Penner's equations do).
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// The curve of every motion, colour and float tween that sets none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
/// The curve of every text reveal that sets none: typing must read at an even pace.
inline constexpr Ease kDefaultTextEase = Ease::Linear;

/// Progress at normalised time `t`, which is clamped to 0..1. Exactly 0 at 0 and 1 at 1; back and
/// elastic curves leave 0..1 in between.
float evaluate(Ease ease, float t);

}  // namespace platform
