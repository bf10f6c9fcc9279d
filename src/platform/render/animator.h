#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/result.h"
#include "platform/render/sprite.h"

namespace platform {

class Log;

/// A state machine choosing looping sequences of sprite frames, loaded from
/// `<content>/resources/<path>.json`:
///   {"parameters": [{"name": "Move", "type": "int", "default": 0},
///                   {"name": "Stop", "type": "bool", "default": true}],
///    "states": [{"name": "Down", "frames": ["Player/down1", "Player/down2"], "fps": 8}, ...],
///    "defaultState": "Down",
///    "transitions": [{"from": "*", "to": "Up",
///                     "when": [{"parameter": "Move", "equals": 1},
///                              {"parameter": "Stop", "equals": false}]}, ...]}
/// "from" is a state name or "*" for any state. Conditions on int parameters may use "equals",
/// "notEquals", "greater" or "less"; on bool parameters "equals".
struct AnimatorController {
    struct Parameter {
        std::string name;
        bool isBool = false;
        std::int32_t defaultValue = 0;
    };
    struct State {
        std::string name;
        std::vector<Sprite> frames;
        float fps = 10;
    };
    struct Condition {
        enum class Test { Equals, NotEquals, Greater, Less };
        std::size_t parameter = 0;
        Test test = Test::Equals;
        std::int32_t value = 0;
    };
    struct Transition {
        std::optional<std::size_t> from;  // none: any state
        std::size_t to = 0;
        std::vector<Condition> when;
    };

    std::string path;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::size_t defaultState = 0;
    std::vector<Transition> transitions;

    std::optional<std::size_t> parameterIndex(std::string_view name) const;
    std::optional<std::size_t> stateIndex(std::string_view name) const;
};

/// Reads a controller from JSON text; `label` names it in errors.
Result<std::shared_ptr<const AnimatorController>> parseAnimatorController(std::string_view text,
                                                                          std::string_view label);

/// A controller with some states' frames replaced; it behaves as the controller it wraps.
struct AnimatorOverrideController {
    std::shared_ptr<const AnimatorController> controller;
    std::map<std::string, std::vector<Sprite>, std::less<>> frames;
};

/// Controllers by resource path, each file read once. A world service.
class AnimatorControllers {
public:
    AnimatorControllers(std::filesystem::path resources, Log& log);
    /// None, with the reason logged, when the file is missing or wrong.
    std::shared_ptr<const AnimatorController> load(std::string_view path);
    /// Adds a controller under a path without a file (tests).
    void put(std::string path, std::shared_ptr<const AnimatorController> controller);

private:
    std::filesystem::path resources_;
    Log& log_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> loaded_;
};

/// Plays a controller on the sprite of its object (its SpriteRenderer, else its UI Image).
/// Each frame step it takes the first transition that applies (from the current state or from
/// any), then shows the current state's frame for the time spent in it, looping.
/// Scene data names the controller by path ("controller"); it is loaded when the component is
/// created, through the world's AnimatorControllers.
class Animator : public Component, public SpriteUser {
public:
    std::string controller;

    void onCreate() override;
    void update() override;

    /// Uses `c` from now on: parameters go back to their defaults and the default state starts.
    void setController(std::shared_ptr<const AnimatorController> c);
    void setController(AnimatorOverrideController c);
    const AnimatorController* runtimeController() const { return controller_.get(); }

    /// Unknown names are logged and ignored (reads give 0 / false).
    void setInteger(std::string_view name, std::int32_t value);
    void setBool(std::string_view name, bool value);
    std::int32_t getInteger(std::string_view name) const;
    bool getBool(std::string_view name) const;

    /// The current state's name; empty without a controller.
    std::string_view currentState() const;
    /// The sprite the animator shows now; none without frames.
    const Sprite* currentFrame() const;
    /// Every frame of every state.
    void addSprites(std::vector<const Sprite*>& out) const override;

private:
    std::optional<std::size_t> parameter(std::string_view name, bool isBool) const;
    void enter(std::size_t state);
    const std::vector<Sprite>& framesOf(std::size_t state) const;
    void show();

    std::shared_ptr<const AnimatorController> controller_;
    std::map<std::string, std::vector<Sprite>, std::less<>> overrides_;
    std::vector<std::int32_t> values_;
    std::size_t state_ = 0;
    float stateTime_ = 0;

public:
    static void describe(ComponentTypeBuilder<Animator>& type) {
        type.field("controller", &Animator::controller);
    }
};

}  // namespace platform
