/*
 * Gives the dialogue code short calls for acting on scene objects: running a component's operation
 * by name, closing boxes, switching canvas children, fading music and typing text. Missing targets
 * do not stop the caller: callOperation reports false, backOut turns that into a log entry, and
 * the canvas and music calls simply return. The two tweens run on after their call has returned,
 * so their callbacks hold a Ref and test it on each use.
 */
#include "dialogue/scene_calls.h"

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

bool callOperation(platform::SceneObject* object, std::string_view typeName,
                   std::string_view operation) {
    if (!object) {
        return false;
    }
    platform::Component* component = object->getComponent(typeName);
    if (!component) {
        return false;
    }
    const platform::Operation* op = component->type().operation(operation);
    if (!op) {
        return false;
    }
    (*op)(*component);
    return true;
}

void backOut(platform::World& world, platform::SceneObject* object, std::string_view what) {
    // A null object also yields false, so this one message covers a missing object, component or
    // operation.
    if (!callOperation(object, "InOut", "Back")) {
        world.log().error(std::string(what) + " in scene \"" + world.activeSceneName() +
                          "\" has no InOut to close with Back");
    }
}

void setCanvasChildren(platform::World& world, std::string_view name, bool active) {
    platform::SceneObject* canvas = world.find("Canvas");
    if (!canvas) {
        return;
    }
    for (std::size_t c = 0; c < canvas->childCount(); ++c) {
        platform::SceneObject* child = canvas->child(c);
        // Only direct children are compared, and the loop goes on after a match so that namesakes
        // switch together.
        if (child->name() == name) {
            child->setActive(active);
        }
    }
}

void fadeMusicOut(platform::World& world, float seconds) {
    platform::SceneObject* bgm = world.find("BGM(Clone)");
    platform::AudioSource* source = bgm ? bgm->getComponent<platform::AudioSource>() : nullptr;
    if (!source) {
        return;
    }
    // The source may be gone before the fade finishes; the getter then reads 0 and the setter does
    // nothing.
    platform::Ref<platform::AudioSource> ref(source);
    platform::tweenFloat(
        *bgm, [ref] { return ref ? ref->volume() : 0.0f; },
        [ref](float v) {
            if (ref) {
                ref->setVolume(v);
            }
        },
        0, seconds);
}

// The explicit empty start value makes typing begin from nothing, whatever the target still shows.
void typeText(platform::UiText& target, const std::string& text, float seconds) {
    platform::Ref<platform::UiText> ref(&target);
    platform::tweenText(
        target.object(), [ref] { return ref ? ref->text : std::string(); },
        [ref](std::string t) {
            if (ref) {
                ref->text = std::move(t);
            }
        },
        text, seconds)
        .setFrom(std::string());
}

}  // namespace zhuxi
