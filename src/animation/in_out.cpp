/*
 * Prepares, delays and cleans up the appear and back runs of one property. CheckStart records the
 * rest pose, which onEnable restores before it starts a run, either directly through Anime or
 * through Run_Anime when there is a wait. Run_Anime works as a gate that re-invokes itself until
 * the waits are over, then starts the run and schedules BackInClose. Back and NowBack set the back
 * flag and enter by the same gate. The flags and waits are shared by these methods, and several
 * are spent by the run that uses them.
 */
#include "animation/in_out.h"

#include <algorithm>

#include "animation/floater.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/random/random.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"

namespace zhuxi {
namespace {

/// The end slide slides up from far below once, and never plays appear or back runs.
constexpr std::string_view kEndSlide = "StoryEndReal";

/// Under the name rule an object named "child" deactivates or destroys its parent; one without
/// a parent acts on itself rather than on nothing.
platform::SceneObject& closedObject(platform::SceneObject& object) {
    return object.name() == "child" && object.parent() ? *object.parent() : object;
}

}  // namespace

platform::UiGraphic* colourTargetOf(const platform::SceneObject& object) {
    if (auto* image = object.getComponent<platform::UiImage>()) {
        return image;
    }
    if (auto* text = object.getComponent<platform::UiText>()) {
        return text;
    }
    if (object.childCount() == 0) {
        return nullptr;
    }
    const platform::SceneObject& first = *object.child(0);
    if (auto* image = first.getComponent<platform::UiImage>()) {
        return image;
    }
    return first.getComponent<platform::UiText>();
}

platform::UiText* textTargetOf(const platform::SceneObject& object) {
    if (auto* text = object.getComponent<platform::UiText>()) {
        return text;
    }
    return object.childCount() > 0 ? object.child(0)->getComponent<platform::UiText>() : nullptr;
}

platform::AudioSource* audioPlayerOf(const platform::SceneObject& object) {
    return object.getComponent<platform::AudioSource>();
}

float drawDuration(platform::Random& random, float time, float randTime) {
    float r = random.range(-randTime, randTime);
    // With time 0.3 and a draw of -0.4 the sum would be -0.1, so r becomes -0.2 and the result
    // 0.1.
    if (time + r < 0.1f) {
        r = 0.1f - time;
    }
    // The sum may round a hair below 0.1.
    return std::max(time + r, 0.1f);
}

void InOut::onCreate() {
    platform::SceneObject& o = object();
    if (o.name() == kEndSlide) {
        o.setLocalPosition({0, -8000, 0});
        platform::tweenLocalPosition(o, platform::VectorAxis::Y, 0, time);
        // Returning here leaves the rest values uncaptured; onEnable skips this object as well, so
        // it does not restore them.
        return;
    }
    CheckStart();
}

// Taken while the object stands at rest: what it holds now becomes the pose that onEnable
// restores.
void InOut::CheckStart() {
    const platform::SceneObject& o = object();
    Now_sca = o.localScale();
    Now_pos = o.position();
    Now_rot = o.eulerAngles();
    if (const platform::UiGraphic* graphic = colourTargetOf(o)) {
        Now_col = graphic->color;
    }
    if (const platform::UiText* text = textTargetOf(o)) {
        Now_tex = text->text;
    }
    if (const platform::AudioSource* player = audioPlayerOf(o)) {
        New_vol = player->volume();
    }
}

void InOut::onEnable() {
    platform::SceneObject& o = object();
    if (!Startin || o.name() == kEndSlide) {
        return;
    }
    // An earlier run may have left the property away from its rest value, so it is put back first.
    // Only the animated property is touched; volume is the exception and goes to begin_vol.
    switch (TheAnime) {
        case Type::縮放:
            o.setLocalScale(Now_sca);
            break;
        case Type::位移:
            o.setPosition(Now_pos);
            break;
        case Type::旋轉:
            o.setEulerAngles(Now_rot);
            break;
        case Type::變色:
            if (platform::UiGraphic* graphic = colourTargetOf(o)) {
                graphic->color = Now_col;
            }
            break;
        case Type::文字:
            if (platform::UiText* text = textTargetOf(o)) {
                text->text = Now_tex;
            }
            break;
        case Type::音量:
            if (platform::AudioSource* player = audioPlayerOf(o)) {
                player->setVolume(begin_vol);
            }
            break;
    }
    if (delay_time != 0 || Super_delay_time != 0) {
        Run_Anime();
    } else {
        Anime();
    }
}

void InOut::update() {
    if (wait_ani_time > 0) {
        wait_ani_time -= world().time().deltaTime;
    }
    if (TheAnime == Type::音量) {
        if (platform::AudioSource* player = audioPlayerOf(object())) {
            // Written on each update, so a volume set on the source elsewhere lasts only until the
            // next one.
            player->setVolume(Now_vol);
        }
    }
}

void InOut::Run_Anime() {
    if (wait_ani_time > 0) {
        // The extra 0.01 s lets update bring the countdown to zero before this call tests it
        // again.
        invoke("Run_Anime", wait_ani_time + 0.01f);
        return;
    }
    if (Super_delay_time > 0) {
        invoke("Run_Anime", Super_delay_time);
        // Cleared after scheduling, so the repeated call passes this test instead of waiting for
        // ever.
        Super_delay_time = 0;
        return;
    }
    if (Startin) {
        relatively = false;
    } else if (TheAnime == Type::文字) {
        // Text may have been replaced since creation; capturing again makes the current text the
        // rest value.
        CheckStart();
    }
    if (delay_time > 0) {
        if (!Stopin) {
            // Stopin is raised just for this call, so the begin values appear without a tween, and
            // is lowered again so that the delayed Anime does tween. If Stopin was already set,
            // there is no preview.
            Stopin = true;
            preview_ = true;
            Anime();
            preview_ = false;
            Stopin = false;
            relatively = true;
        }
        invoke("Anime", delay_time);
    } else {
        Anime();
    }
    // Counted from now: delay_time 2 and time 0.5 call it after 2.5 s.
    invoke("BackInClose", delay_time + time);
}

void InOut::Back() {
    back = true;
    relatively = true;
    Run_Anime();
}

void InOut::NowBack() {
    back = true;
    // The delay stays zero for later runs too. Super_delay_time and a running wait_ani_time still
    // hold this run back.
    delay_time = 0;
    Run_Anime();
}

void InOut::BackEnd() {
    platform::SceneObject& target = closedObject(object());
    // Die wins over NoMove: with both set, as by default, the target is destroyed. NoMove alone
    // leaves it active.
    if (Die) {
        world().destroy(target);
    } else if (!NoMove) {
        target.setActive(false);
    }
}

void InOut::BackInClose() {
    if (Backin) {
        Backin = false;
        // The run that ended was a back run only because of the flag: later runs appear again.
        back = false;
        closedObject(object()).setActive(false);
    }
    if (delay_Oncetime) {
        // With delay_time 2, the first run waits two seconds and later ones do not, until the
        // field is set again.
        delay_time = 0;
    }
}

void InOut::CallFloater() {
    // A Floater without the flag starts its own cycles, and a call here would add a second chain
    // beside them.
    if (Floater* floater = object().getComponent<Floater>();
        floater && floater->Wait_InOut_Randtime) {
        floater->Anime();
    }
}

}  // namespace zhuxi
