#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

/// Why an operation failed, phrased for the developer log: names what failed and where (the
/// file, object path and field, the system call) as far as they are known.
struct Error {
    std::string message;
};

/// A value, or the error that stopped it: the one error style of the engine's fallible
/// operations.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    std::variant<T, Error> state_;
};

/// Success, or the error that stopped it, for operations that make no value.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

/// The error of `failed` with `where` put in front, as "where: what went wrong".
template <class T>
Error errorIn(std::string_view where, const Result<T>& failed) {
    return Error{std::string(where) + ": " + failed.error()};
}

}  // namespace platform
