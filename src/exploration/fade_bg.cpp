/*
 * Sets the object's own sprite to 0.4 alpha when the player enters its trigger and to 1 on
 * leaving. Both events share fadeTo, which ignores colliders whose object is not named "Player".
 */
#include "exploration/fade_bg.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/object_tweens.h"

namespace zhuxi {

void FadeBG::onTriggerEnter(platform::Collider& other) {
    fadeTo(other, 0.4f);
}

void FadeBG::onTriggerExit(platform::Collider& other) {
    fadeTo(other, 1);
}

void FadeBG::fadeTo(const platform::Collider& other, float alpha) {
    if (other.object().name() != "Player") {
        return;
    }
    auto* sprite = object().getComponent<platform::SpriteRenderer>();
    if (!sprite) {
        world().log().error("FadeBG: \"" + object().path() + "\" has no sprite to fade");
        return;
    }
    // With a duration of 0 the change is immediate.
    platform::tweenAlphaOf(*sprite, alpha, 0);
}

}  // namespace zhuxi
