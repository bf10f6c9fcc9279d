/*
 * Reads sprite animation state machines from JSON and plays them on scene objects. Names in the
 * JSON become indices into the controller's parameters and states, so playing needs no lookups for
 * transitions. AnimatorControllers caches controllers by path; each Animator shares one as const
 * and keeps its own parameter values, state and time. Setting a parameter only stores it: the next
 * update takes at most one transition or advances the time, then hands the current frame to a
 * sprite target on the same object.
 */
#include "platform/render/animator.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/content/json_file.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace platform {

// The index found here also serves for Animator::values_, which is filled in the same order as
// parameters.
std::optional<std::size_t> AnimatorController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> AnimatorController::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

using Json = nlohmann::json;

// Keeps the first failure of a read, prefixed with the label. fail() returns false so that a
// reader can report and stop in one statement.
struct Reader {
    std::string label;
    std::string error;

    bool fail(std::string message) {
        if (error.empty()) {
            error = label + ": " + message;
        }
        return false;
    }
};

// The list may be absent, which leaves the controller without parameters. Conditions can then name
// none.
bool readParameters(const Json& doc, AnimatorController& c, Reader& r) {
    if (!doc.contains("parameters")) {
        return true;
    }
    if (!doc["parameters"].is_array()) {
        return r.fail("\"parameters\" must be an array");
    }
    for (const Json& p : doc["parameters"]) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
            !p.contains("type") || !p["type"].is_string()) {
            return r.fail("a parameter needs a \"name\" and a \"type\" (\"int\" or \"bool\")");
        }
        AnimatorController::Parameter out;
        out.name = p["name"].get<std::string>();
        const std::string type = p["type"].get<std::string>();
        if (type != "int" && type != "bool") {
            return r.fail("parameter \"" + out.name + "\": type must be \"int\" or \"bool\"");
        }
        out.isBool = type == "bool";
        if (p.contains("default")) {
            const Json& d = p["default"];
            // No conversion between types: 1 is refused for a bool, and 1.0 for an int because
            // JSON parsing makes it a float.
            if (out.isBool ? !d.is_boolean() : !d.is_number_integer()) {
                return r.fail("parameter \"" + out.name + "\": default must be a " + type);
            }
            // Bools are stored as 0 or 1, so both types share one value field and the same
            // comparisons in update.
            out.defaultValue = out.isBool ? std::int32_t(d.get<bool>()) : d.get<std::int32_t>();
        }
        if (c.parameterIndex(out.name)) {
            return r.fail("parameter \"" + out.name + "\" declared twice");
        }
        c.parameters.push_back(std::move(out));
    }
    return true;
}

bool readStates(const Json& doc, AnimatorController& c, Reader& r) {
    // At least one state is required because currentState and framesOf index into states without a
    // check.
    if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty()) {
        return r.fail("\"states\" must be a non-empty array");
    }
    for (const Json& s : doc["states"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            return r.fail("a state needs a \"name\"");
        }
        AnimatorController::State out;
        out.name = s["name"].get<std::string>();
        if (!s.contains("frames") || !s["frames"].is_array()) {
            return r.fail("state \"" + out.name +
                          "\": \"frames\" must be an array of sprite paths");
        }
        // An empty list is accepted. Entering such a state leaves the last sprite showing, as
        // currentFrame then returns null.
        for (const Json& f : s["frames"]) {
            if (!f.is_string()) {
                return r.fail("state \"" + out.name + "\": frames are sprite paths (strings)");
            }
            out.frames.push_back({f.get<std::string>()});
        }
        if (s.contains("fps")) {
            // currentFrame multiplies time by fps and casts to an unsigned index, so a negative
            // rate must not get through.
            if (!s["fps"].is_number() || s["fps"].get<float>() <= 0) {
                return r.fail("state \"" + out.name + "\": \"fps\" must be a positive number");
            }
            out.fps = s["fps"].get<float>();
        }
        if (c.stateIndex(out.name)) {
            return r.fail("state \"" + out.name + "\" declared twice");
        }
        c.states.push_back(std::move(out));
    }
    // Looked up only after the whole array is read, so it can name any state in it. A value that
    // is not a string fails in the same way as an unknown name.
    if (doc.contains("defaultState")) {
        const auto i = doc["defaultState"].is_string()
                           ? c.stateIndex(doc["defaultState"].get<std::string>())
                           : std::nullopt;
        if (!i) {
            return r.fail("\"defaultState\" must name a state");
        }
        c.defaultState = *i;
    }
    return true;
}

// Turns {"parameter": "speed", "greater": 3} into the index of "speed", Test::Greater and 3.
// Parameters must already be read. `out` is filled along the way and counts only when the result
// is true.
bool readCondition(const Json& w, AnimatorController& c, AnimatorController::Condition& out,
                   Reader& r) {
    using Test = AnimatorController::Condition::Test;
    if (!w.is_object() || !w.contains("parameter") || !w["parameter"].is_string()) {
        return r.fail("a condition needs a \"parameter\"");
    }
    const std::string name = w["parameter"].get<std::string>();
    const auto p = c.parameterIndex(name);
    if (!p) {
        return r.fail("condition on unknown parameter \"" + name + "\"");
    }
    out.parameter = *p;
    const bool isBool = c.parameters[*p].isBool;
    static const std::pair<const char*, Test> kTests[] = {{"equals", Test::Equals},
                                                          {"notEquals", Test::NotEquals},
                                                          {"greater", Test::Greater},
                                                          {"less", Test::Less}};
    // Test keys are counted, so {"greater": 1, "less": 5} in one condition gives 2 and is refused.
    // A range is written as two conditions in "when", which must both hold.
    int found = 0;
    for (const auto& [key, test] : kTests) {
        if (!w.contains(key)) {
            continue;
        }
        ++found;
        const Json& v = w[key];
        // A bool takes only "equals"; "notEquals": true has to be written as "equals": false.
        if (isBool ? (test != Test::Equals || !v.is_boolean()) : !v.is_number_integer()) {
            return r.fail(
                "condition on \"" + name + "\": " +
                (isBool ? "a bool takes \"equals\": true or false" : "int tests take an integer"));
        }
        out.test = test;
        out.value = isBool ? std::int32_t(v.get<bool>()) : v.get<std::int32_t>();
    }
    if (found != 1) {
        return r.fail("condition on \"" + name + "\" needs exactly one test");
    }
    return true;
}

// Transitions keep the order of the file, which is also their priority: update takes the first one
// that holds.
bool readTransitions(const Json& doc, AnimatorController& c, Reader& r) {
    if (!doc.contains("transitions")) {
        return true;
    }
    if (!doc["transitions"].is_array()) {
        return r.fail("\"transitions\" must be an array");
    }
    for (const Json& t : doc["transitions"]) {
        AnimatorController::Transition out;
        if (!t.is_object() || !t.contains("from") || !t["from"].is_string() || !t.contains("to") ||
            !t["to"].is_string()) {
            return r.fail("a transition needs \"from\" and \"to\"");
        }
        const std::string from = t["from"].get<std::string>(), to = t["to"].get<std::string>();
        // "*" leaves `from` unset, which update reads as any state.
        if (from != "*") {
            out.from = c.stateIndex(from);
            if (!out.from) {
                return r.fail("transition from unknown state \"" + from + "\"");
            }
        }
        const auto target = c.stateIndex(to);
        if (!target) {
            return r.fail("transition to unknown state \"" + to + "\"");
        }
        out.to = *target;
        // With "when" absent or empty there is nothing to fail, so the transition holds whenever
        // update reaches it.
        if (t.contains("when")) {
            if (!t["when"].is_array()) {
                return r.fail("\"when\" must be an array of conditions");
            }
            for (const Json& w : t["when"]) {
                AnimatorController::Condition cond;
                if (!readCondition(w, c, cond, r)) {
                    return false;
                }
                out.when.push_back(cond);
            }
        }
        c.transitions.push_back(std::move(out));
    }
    return true;
}

}  // namespace

namespace {

// Common end of both ways in. `label` goes into error messages, while `path` is stored in the
// controller and copied by Animator::setController into its `controller` field. On failure the
// half-filled controller is dropped.
Result<std::shared_ptr<const AnimatorController>> fromJson(const Json& d, std::string_view label,
                                                           std::string path) {
    auto c = std::make_shared<AnimatorController>();
    c->path = std::move(path);
    Reader r{std::string(label), {}};
    if (!d.is_object()) {
        return Error{std::string(label) + ": a controller is a JSON object"};
    }
    // The order matters: transitions look up states and parameters by name, so both must be read
    // first. The || stops at the first reader that fails.
    if (!readParameters(d, *c, r) || !readStates(d, *c, r) || !readTransitions(d, *c, r)) {
        return Error{r.error};
    }
    return std::shared_ptr<const AnimatorController>(std::move(c));
}

}  // namespace

Result<std::shared_ptr<const AnimatorController>> parseAnimatorController(std::string_view text,
                                                                          std::string_view label) {
    auto doc = parseJson(text, label);
    if (!doc) {
        return Error{doc.error()};
    }
    // There is no resource path for plain text, so the label stands in as the controller's path.
    return fromJson(**doc, label, std::string(label));
}

AnimatorControllers::AnimatorControllers(std::filesystem::path resources, Log& log)
    : resources_(std::move(resources)), log_(log) {}

// Returns null on failure after logging the reason; callers get no other error.
std::shared_ptr<const AnimatorController> AnimatorControllers::load(std::string_view path) {
    if (auto it = loaded_.find(path); it != loaded_.end()) {
        return it->second;
    }
    std::shared_ptr<const AnimatorController> made;
    const std::filesystem::path file = resources_ / (std::string(path) + ".json");
    auto doc = readJsonFile(file, "animator controller \"" + std::string(path) + "\"");
    if (!doc) {
        log_.error(doc.error());
    } else {
        auto parsed = fromJson(**doc, file.string(), std::string(path));
        if (parsed) {
            made = parsed.value();
        } else {
            log_.error(parsed.error());
        }
    }
    // A failure is stored as null too, so a broken or absent file is read and logged once. Later
    // calls return null silently until put() replaces the entry.
    loaded_.emplace(std::string(path), made);
    return made;
}

// Replaces any entry under this path, a failed one included. Animators already holding the old
// controller keep it through their own pointer.
void AnimatorControllers::put(std::string path, std::shared_ptr<const AnimatorController> c) {
    loaded_[std::move(path)] = std::move(c);
}

void Animator::onCreate() {
    // A controller set before creation wins over the path in the field.
    if (!controller.empty() && !controller_) {
        if (auto* controllers = world().service<AnimatorControllers>()) {
            setController(controllers->load(controller));
        } else {
            world().log().error("animator on \"" + object().path() +
                                "\": no animator controllers to load \"" + controller + "\" from");
        }
    }
}

// Starts afresh: overrides and parameter values belong to the previous controller, by state name
// and by index, so neither may survive the change. Null leaves the animator idle, and the sprite
// last shown stays.
void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    overrides_.clear();
    values_.clear();
    if (controller_) {
        controller.assign(controller_->path);
        for (const auto& p : controller_->parameters) {
            values_.push_back(p.defaultValue);
        }
        // Shows the first frame now instead of waiting for the next update.
        enter(controller_->defaultState);
    }
}

void Animator::setController(AnimatorOverrideController c) {
    setController(std::move(c.controller));
    // Must follow the call above, which clears overrides_ and shows the controller's own frame;
    // the second show() replaces that frame with the overriding one.
    overrides_ = std::move(c.frames);
    show();
}

// Finds a parameter by name and type. Asking for an int under a bool's name fails just like an
// unknown name, and every failed call logs an error, also when no controller is set.
std::optional<std::size_t> Animator::parameter(std::string_view name, bool isBool) const {
    if (controller_) {
        if (const auto i = controller_->parameterIndex(name);
            i && controller_->parameters[*i].isBool == isBool) {
            return i;
        }
    }
    world().log().error("animator on \"" + object().path() + "\": no " + (isBool ? "bool" : "int") +
                        " parameter \"" + std::string(name) + "\"");
    return std::nullopt;
}

void Animator::setInteger(std::string_view name, std::int32_t value) {
    if (const auto i = parameter(name, false)) {
        values_[*i] = value;
    }
}

void Animator::setBool(std::string_view name, bool value) {
    if (const auto i = parameter(name, true)) {
        values_[*i] = value ? 1 : 0;
    }
}

// Falls back to 0 after the error is logged, so 0 alone does not prove that the parameter exists.
std::int32_t Animator::getInteger(std::string_view name) const {
    const auto i = parameter(name, false);
    return i ? values_[*i] : 0;
}

bool Animator::getBool(std::string_view name) const {
    const auto i = parameter(name, true);
    return i && values_[*i] != 0;
}

// The view points into the controller, so it must not outlive it.
std::string_view Animator::currentState() const {
    return controller_ ? std::string_view(controller_->states[state_].name) : std::string_view{};
}

// Needs a controller and a valid state index. An override replaces the state's whole frame list
// and may differ in length, but the speed still comes from the controller's state.
const std::vector<Sprite>& Animator::framesOf(std::size_t state) const {
    const auto& s = controller_->states[state];
    if (auto it = overrides_.find(s.name); it != overrides_.end()) {
        return it->second;
    }
    return s.frames;
}

// Collects the frames of every state as they would be shown, overrides included, without removing
// repeats. The pointers lead into the controller or overrides_, so setting another controller can
// leave them dangling.
void Animator::addSprites(std::vector<const Sprite*>& out) const {
    if (!controller_) {
        return;
    }
    for (std::size_t i = 0; i < controller_->states.size(); ++i) {
        for (const Sprite& s : framesOf(i)) {
            out.push_back(&s);
        }
    }
}

const Sprite* Animator::currentFrame() const {
    if (!controller_) {
        return nullptr;
    }
    const auto& frames = framesOf(state_);
    // Also keeps the modulo below from dividing by zero.
    if (frames.empty()) {
        return nullptr;
    }
    const float fps = controller_->states[state_].fps;
    // The small addition keeps rounding in the summed time from holding a frame back: 2.99999
    // counts as 3. The modulo loops the animation: 0.5 s at 10 fps is index 5, which with 4 frames
    // shows frame 1.
    const auto index = std::size_t(std::floor(stateTime_ * fps + 1e-4f)) % frames.size();
    return &frames[index];
}

void Animator::enter(std::size_t state) {
    state_ = state;
    stateTime_ = 0;
    show();
}

// Without a frame the target keeps the sprite it has. Only the first SpriteTarget among the
// object's components is served.
void Animator::show() {
    const Sprite* frame = currentFrame();
    if (!frame) {
        return;
    }
    for (const auto& c : object().components()) {
        if (auto* target = componentAs<SpriteTarget>(c.get())) {
            target->showSprite(*frame);
            return;
        }
    }
}

// Checks transitions before moving time on, so parameters set since the last update act at once.
// Parameters are not reset by a transition: a bool stays true until someone clears it.
void Animator::update() {
    if (!controller_) {
        return;
    }
    using Test = AnimatorController::Condition::Test;
    for (const auto& t : controller_->transitions) {
        // Skipping transitions into the current state keeps a "*" transition whose conditions
        // still hold from restarting its animation at every update.
        if ((t.from && *t.from != state_) || t.to == state_) {
            continue;
        }
        bool holds = true;
        for (const auto& c : t.when) {
            const std::int32_t v = values_[c.parameter];
            holds = holds && (c.test == Test::Equals      ? v == c.value
                              : c.test == Test::NotEquals ? v != c.value
                              : c.test == Test::Greater   ? v > c.value
                                                          : v < c.value);
        }
        if (holds) {
            enter(t.to);
            // Stops after one transition and adds no time, so the new state shows its first frame
            // in this update. Going through two states in a row takes two updates.
            return;
        }
    }
    stateTime_ += world().time().deltaTime;
    show();
}

}  // namespace platform
