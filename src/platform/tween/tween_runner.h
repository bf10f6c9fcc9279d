#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/systems.h"
#include "platform/math/vec.h"
#include "platform/tween/tween.h"

namespace platform {

/// Owns and advances every tween and timeline of a world. The app makes one, hands it to
/// `World::setTweens` and sets it as the world's `TweenRunner` service.
///
/// Timing: everything made starts on the advance after it was made (so a tween made while
/// tweens advance, e.g. in a completion callback, waits for the next one). A tween starts when
/// its delay has passed, reading its start value then. Within an advance, the zero-length tweens
/// without delay made since the last advance apply their end values first (a pose set "at once"
/// is in place before anything reads it), then everything else advances in the order it was made.
class TweenRunner final : public TweenSystem {
public:
    TweenRunner() = default;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    void advance(World& world, float deltaTime) override;
    /// The same; nothing of the world is needed.
    void advance(float deltaTime);

    // Tweens through accessors, `duration` seconds long (0: the end value at the next advance),
    // on the default curve of their kind (ease.h) until given one.
    TweenHandle floatTo(TweenGetter<float> get, TweenSetter<float> set, float end, float duration);
    TweenHandle vectorTo(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end, float duration);
    TweenHandle colorTo(TweenGetter<Color> get, TweenSetter<Color> set, Color end, float duration);
    /// Euler angles in degrees, each turning the shortest way (never 180° or more).
    TweenHandle eulerTo(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end, float duration);
    /// Rich text (see RichText) revealed or removed character by character.
    TweenHandle textTo(TweenGetter<std::string> get, TweenSetter<std::string> set, std::string end,
                       float duration);
    /// An empty timeline.
    TimelineHandle timeline();

    /// Tweens and timelines made and not yet ended, tweens inside timelines not counted.
    std::size_t activeCount() const;

private:
    TweenHandle add(std::unique_ptr<tween_detail::Driver> driver, float duration, Ease ease);

    std::vector<std::shared_ptr<tween_detail::Playable>> active_;
    std::vector<std::shared_ptr<tween_detail::Playable>> pending_;
    bool advancing_ = false;
};

/// The world's `TweenRunner` service; its absence is a set-up error.
TweenRunner& tweensOf(const World& world);

}  // namespace platform
