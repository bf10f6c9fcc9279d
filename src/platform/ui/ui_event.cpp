/*
 * Turns call descriptions from JSON into UiCall values and later carries them out by looking up
 * the component and operation by name. Reading is strict and returns an error for the first thing
 * wrong, while invoking logs the problem and returns, since objects can disappear between the two.
 * Arguments pass through one conversion step that matches the stored value to the type the
 * operation declares. That step also serves values handed over by the event itself, once they are
 * rewrapped as call arguments.
 */
#include "platform/ui/ui_event.h"

#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"
#include "platform/log/log.h"

namespace platform {
namespace {

// The argument as the operation's type takes it, or none when it does not fit.
std::optional<OperationArgument> convert(const UiCall::Argument& a, std::size_t kind) {
    // `kind` is compared with the variant index of OperationArgument, so types must match exactly
    // apart from one widening below: an int32 may serve a float operation. A float for an integer
    // operation, or a boolean for a number, yields none.
    return std::visit(
        [kind](const auto& v) -> std::optional<OperationArgument> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<V, Ref<SceneObject>>) {
                // The handle is resolved at call time. If the object has gone, the result still
                // holds a null SceneObject*, so the operation is called with null rather than the
                // call being refused.
                if (kind == operationArgumentKind<SceneObject*>()) {
                    return OperationArgument{v.get()};
                }
                return std::nullopt;
            } else {
                const OperationArgument arg{v};
                if (arg.index() == kind) {
                    return arg;
                }
                // Whole numbers in scene data are read as int32, so an argument written as 1 for a
                // float operation arrives here and becomes 1.0f.
                if constexpr (std::is_same_v<V, std::int32_t>) {
                    if (kind == operationArgumentKind<float>()) {
                        return OperationArgument{float(v)};
                    }
                }
                return std::nullopt;
            }
        },
        a);
}

// Rewraps an event's value as a call argument, so that invoke can send both sources through
// convert. Only the object pointer changes form, into a handle.
UiCall::Argument fromOperationArgument(const OperationArgument& a) {
    return std::visit(
        [](const auto& v) -> UiCall::Argument {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SceneObject*>) {
                return Ref<SceneObject>(v);
            } else {
                return v;
            }
        },
        a);
}

}  // namespace

void UiCall::invoke(Log& log, const OperationArgument* dynamic) const {
    const auto where = [this] { return "UI call " + component + "." + operation + ": "; };
    SceneObject* object = target.get();
    if (!object) {
        log.error(where() + "its target object is gone");
        return;
    }
    Component* c = object->getComponent(component);
    if (!c) {
        log.error(where() + "no " + component + " on \"" + object->path() + "\"");
        return;
    }
    // Operations that take an argument are looked up first, so they win if both kinds share a
    // name.
    if (const ArgumentOperation* op = c->type().argumentOperation(operation)) {
        std::optional<OperationArgument> arg = convert(argument, op->kind);
        // The event's value steps in only when the call has no argument of its own. An argument
        // that is present but does not fit is an error, even if the event's value would have
        // fitted.
        if (!arg && std::holds_alternative<std::monostate>(argument) && dynamic) {
            arg = convert(fromOperationArgument(*dynamic), op->kind);
        }
        if (!arg) {
            log.error(where() + "the argument does not fit the operation");
            return;
        }
        op->call(*c, *arg);
        return;
    }
    // An operation without parameters runs even if the call carries an argument or the event hands
    // one over; both are ignored.
    if (const Operation* op = c->type().operation(operation)) {
        (*op)(*c);
        return;
    }
    log.error(where() + component + " has no such operation");
}

namespace ui_io {

// Checks run from shape to meaning: required keys, target, names, unknown keys, argument, then
// whether the target really has the component and operation.
Result<UiCall> readCall(const nlohmann::json& v, const FieldContext& ctx) {
    if (!v.is_object()) {
        return Error{"expected a call {\"target\", \"component\", \"operation\", \"argument\"}"};
    }
    // Must come before the lookups below: operator[] on a const JSON object requires the key to
    // exist.
    for (const char* key : {"target", "component", "operation"}) {
        if (!v.contains(key)) {
            return Error{std::string("the call has no \"") + key + "\""};
        }
    }
    UiCall call;
    Result<SceneObject*> target = field_io::readObject(v["target"], ctx);
    if (!target) {
        return errorIn("target", target);
    }
    call.target = *target;
    if (!v["component"].is_string() || !v["operation"].is_string()) {
        return Error{"\"component\" and \"operation\" are names (strings)"};
    }
    call.component = v["component"].get<std::string>();
    call.operation = v["operation"].get<std::string>();
    // A misspelt key such as "arg" is refused here; otherwise the call would load and quietly lose
    // its argument.
    for (const auto& [key, value] : v.items()) {
        if (key != "target" && key != "component" && key != "operation" && key != "argument") {
            return Error{"unknown key \"" + key + "\" in a call"};
        }
    }
    if (v.contains("argument")) {
        const nlohmann::json& a = v["argument"];
        if (a.is_boolean()) {
            call.argument = a.get<bool>();
        } else if (a.is_number_integer()) {
            // Tested before the general number case, which accepts integers too: 3 is stored as
            // int32 and 3.0 as float.
            call.argument = a.get<std::int32_t>();
        } else if (a.is_number()) {
            call.argument = a.get<float>();
        } else if (a.is_string()) {
            call.argument = a.get<std::string>();
        } else if (a.is_object()) {
            Result<SceneObject*> o = field_io::readObject(a, ctx);
            if (!o) {
                return errorIn("argument", o);
            }
            call.argument = Ref<SceneObject>(*o);
        } else {
            // An explicit null ends up here as well; a call without an argument leaves the key
            // out.
            return Error{"argument: expected a number, boolean, string or {\"ref\": path}"};
        }
    }
    // With a null target there is nothing to check the names against, so the call is accepted as
    // read. The argument's type is not compared with the operation here; a mismatch shows up only
    // as a logged error in invoke.
    if (SceneObject* t = *target) {
        Component* c = t->getComponent(call.component);
        if (!c) {
            return Error{"target \"" + t->path() + "\" has no " + call.component};
        }
        if (!c->type().operation(call.operation) && !c->type().argumentOperation(call.operation)) {
            return Error{call.component + " has no operation \"" + call.operation + "\""};
        }
    }
    return call;
}

// One bad call fails the whole list, and no partial result is returned. The error counts from
// zero, so a fault in the second entry is reported as "call 1".
Result<std::vector<UiCall>> readCalls(const nlohmann::json& v, const FieldContext& ctx) {
    std::vector<UiCall> calls;
    if (v.is_null()) {
        return calls;
    }
    if (!v.is_array()) {
        Result<UiCall> call = readCall(v, ctx);
        if (!call) {
            return Error{call.error()};
        }
        calls.push_back(std::move(*call));
        return calls;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        Result<UiCall> call = readCall(v[i], ctx);
        if (!call) {
            return errorIn("call " + std::to_string(i), call);
        }
        calls.push_back(std::move(*call));
    }
    return calls;
}

}  // namespace ui_io
}  // namespace platform
