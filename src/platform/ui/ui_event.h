#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace platform {

class Log;
class SceneObject;

/// A call a UI element makes: operation `operation` of the first component of type `component`
/// on `target`, with an optional argument. Scene data writes it as
/// {"target": {"ref": "Main Camera"}, "component": "Map", "operation": "UseSet", "argument": true};
/// the argument is a number, a boolean, a string or {"ref": path} (an object).
struct UiCall {
    using Argument =
        std::variant<std::monostate, std::int32_t, float, bool, std::string, Ref<SceneObject>>;

    Ref<SceneObject> target;
    std::string component;
    std::string operation;
    Argument argument;

    /// Makes the call; `dynamic` is what the event hands over (a slider's value) and is used
    /// when the call has no argument of its own and the operation takes one. A call that cannot
    /// be made is logged, never an abort: it comes from data.
    void invoke(Log& log, const OperationArgument* dynamic = nullptr) const;
};

/// What a UI element does when it fires: the calls written in scene data, then the listeners
/// code added, in the order added.
template <class... Args>
class UiEvent {
public:
    std::vector<UiCall> calls;

    void addListener(std::function<void(Args...)> listener) {
        listeners_.push_back(std::move(listener));
    }

    void invoke(Log& log, Args... args) const {
        for (const UiCall& call : calls) {
            if constexpr (sizeof...(Args) == 1) {
                const OperationArgument dynamic{args...};
                call.invoke(log, &dynamic);
            } else {
                call.invoke(log);
            }
        }
        const auto listeners = listeners_;  // a listener may add listeners
        for (const auto& l : listeners) {
            l(args...);
        }
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

namespace ui_io {
Result<UiCall> readCall(const nlohmann::json& v, const FieldContext& ctx);
/// A call, a list of calls, or null for none.
Result<std::vector<UiCall>> readCalls(const nlohmann::json& v, const FieldContext& ctx);
}  // namespace ui_io

/// A call or a list of calls.
template <class... Args>
struct FieldTraits<UiEvent<Args...>> {
    static Result<UiEvent<Args...>> read(const nlohmann::json& v, const FieldContext& ctx) {
        Result<std::vector<UiCall>> calls = ui_io::readCalls(v, ctx);
        if (!calls) {
            return Error{calls.error()};
        }
        UiEvent<Args...> event;
        event.calls = std::move(*calls);
        return event;
    }
};

}  // namespace platform
