#include "platform/ui/ui_event.h"

#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"
#include "platform/log/log.h"

namespace platform {
namespace {

// The argument as the operation's type takes it, or none when it does not fit.
std::optional<OperationArgument> convert(const UiCall::Argument& a, std::size_t kind) {
    return std::visit(
        [kind](const auto& v) -> std::optional<OperationArgument> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<V, Ref<SceneObject>>) {
                if (kind == operationArgumentKind<SceneObject*>()) {
                    return OperationArgument{v.get()};
                }
                return std::nullopt;
            } else {
                const OperationArgument arg{v};
                if (arg.index() == kind) {
                    return arg;
                }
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
    if (const ArgumentOperation* op = c->type().argumentOperation(operation)) {
        std::optional<OperationArgument> arg = convert(argument, op->kind);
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
    if (const Operation* op = c->type().operation(operation)) {
        (*op)(*c);
        return;
    }
    log.error(where() + component + " has no such operation");
}

namespace ui_io {

std::string readCall(const nlohmann::json& v, const FieldContext& ctx, UiCall& out) {
    if (!v.is_object()) {
        return "expected a call {\"target\", \"component\", \"operation\", \"argument\"}";
    }
    out = {};
    for (const char* key : {"target", "component", "operation"}) {
        if (!v.contains(key)) {
            return std::string("the call has no \"") + key + "\"";
        }
    }
    SceneObject* target = nullptr;
    if (std::string error = field_io::readObject(v["target"], ctx, target); !error.empty()) {
        return "target: " + error;
    }
    out.target = target;
    if (!v["component"].is_string() || !v["operation"].is_string()) {
        return "\"component\" and \"operation\" are names (strings)";
    }
    out.component = v["component"].get<std::string>();
    out.operation = v["operation"].get<std::string>();
    for (const auto& [key, value] : v.items()) {
        if (key != "target" && key != "component" && key != "operation" && key != "argument") {
            return "unknown key \"" + key + "\" in a call";
        }
    }
    if (v.contains("argument")) {
        const nlohmann::json& a = v["argument"];
        if (a.is_boolean()) {
            out.argument = a.get<bool>();
        } else if (a.is_number_integer()) {
            out.argument = a.get<std::int32_t>();
        } else if (a.is_number()) {
            out.argument = a.get<float>();
        } else if (a.is_string()) {
            out.argument = a.get<std::string>();
        } else if (a.is_object()) {
            SceneObject* o = nullptr;
            if (std::string error = field_io::readObject(a, ctx, o); !error.empty()) {
                return "argument: " + error;
            }
            out.argument = Ref<SceneObject>(o);
        } else {
            return "argument: expected a number, boolean, string or {\"ref\": path}";
        }
    }
    if (target) {
        Component* c = target->getComponent(out.component);
        if (!c) {
            return "target \"" + target->path() + "\" has no " + out.component;
        }
        if (!c->type().operation(out.operation) && !c->type().argumentOperation(out.operation)) {
            return out.component + " has no operation \"" + out.operation + "\"";
        }
    }
    return {};
}

std::string readCalls(const nlohmann::json& v, const FieldContext& ctx, std::vector<UiCall>& out) {
    out.clear();
    if (v.is_null()) {
        return {};
    }
    if (!v.is_array()) {
        UiCall call;
        std::string error = readCall(v, ctx, call);
        if (error.empty()) {
            out.push_back(std::move(call));
        }
        return error;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        UiCall call;
        if (std::string error = readCall(v[i], ctx, call); !error.empty()) {
            return "call " + std::to_string(i) + ": " + error;
        }
        out.push_back(std::move(call));
    }
    return {};
}

}  // namespace ui_io
}  // namespace platform
