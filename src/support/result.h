#pragma once

#include <string>
#include <utility>
#include <variant>

namespace korvane {

// The error half of a Result, so that `return Err{text};` reads plainly.
template<typename E>
struct Err {
    E error;
};
template<typename E>
Err(E) -> Err<E>;

// A value or an error. Failures that are data travel in this, never as exceptions.
template<typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    template<typename F>
    Result(Err<F> error)
        : m_storage(std::in_place_index<1>, E(std::move(error.error)))
    {
    }

    bool is_ok() const { return m_storage.index() == 0; }
    bool is_error() const { return m_storage.index() == 1; }
    explicit operator bool() const { return is_ok(); }

    T& value() & { return std::get<0>(m_storage); }
    T const& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    T release_value() { return std::get<0>(std::move(m_storage)); }

    E& error() & { return std::get<1>(m_storage); }
    E const& error() const& { return std::get<1>(m_storage); }
    E release_error() { return std::get<1>(std::move(m_storage)); }

    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }

private:
    std::variant<T, E> m_storage;
};

struct Empty {
};

template<typename E = std::string>
using Status = Result<Empty, E>;

}

// Hands an error back to the caller, otherwise yields the value.
#define TRY(expression)                                              \
    ({                                                               \
        auto _try_result = (expression);                             \
        if (_try_result.is_error())                                  \
            return ::korvane::Err { _try_result.release_error() };   \
        _try_result.release_value();                                 \
    })
