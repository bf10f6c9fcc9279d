#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

/// Why loading data failed, phrased for the developer log: names the file, object path and
/// field where they are known.
struct LoadError {
    std::string message;
};

/// The result of loading data: a value, or the error that stopped it. The one error style of
/// content loading.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(LoadError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    std::variant<T, LoadError> state_;
};

}  // namespace platform
