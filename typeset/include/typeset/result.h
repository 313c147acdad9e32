// Failures are values: every engine entry returns either its product or one plain sentence.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace typeset {

// A message meant for the writer, passed through the host unchanged.
struct Error {
    std::string message;
};

template <typename T>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(state_).message; }

private:
    std::variant<T, Error> state_;
};

// For operations that produce nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

// A broken internal invariant: a fault of ours, never of the input. It is thrown only inside the
// engine and caught at the entry points, which report "the typesetter did not finish: " + what().
class InvariantError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Indexing where the input could make an index wrong.
template <typename Container>
decltype(auto) checked_at(Container& c, std::size_t i, const char* what) {
    if (i >= c.size()) throw InvariantError(std::string(what) + ": index out of range");
    return c[i];
}

}  // namespace typeset
