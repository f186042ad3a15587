#pragma once
#include "platform/ErrorReporter.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

// Every event handler runs under this guard, so that no exception escapes into
// Qt's event loop: whatever it throws goes to reportException().
//
//   void TNetLogOn::okClicked() { guarded([&] { ... }); }
//   connect(button, &QPushButton::clicked, this, guard([this] { save(); }));
//
// guarded() returns false when fn threw (after reporting it).
template <class Fn>
bool guarded(Fn &&fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

// A callable for connect(): runs the wrapped callable under guarded(). It takes
// as many of the signal's arguments as the wrapped callable accepts.
template <class Fn>
class GuardedSlot
{
public:
    explicit GuardedSlot(Fn fn) : m_fn(std::move(fn)) {}

    template <class... Args>
        requires std::invocable<Fn &, Args...>
    void operator()(Args &&...args)
    {
        guarded([&] { std::invoke(m_fn, std::forward<Args>(args)...); });
    }

private:
    Fn m_fn;
};

template <class Fn>
GuardedSlot<std::decay_t<Fn>> guard(Fn &&fn)
{
    return GuardedSlot<std::decay_t<Fn>>(std::forward<Fn>(fn));
}
