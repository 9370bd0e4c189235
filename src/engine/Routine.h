// Resumable routines: C++20 coroutines that the engine advances once per frame or when their
// wait ends. A routine belongs to the component that started it and dies with it (or when the
// component's object is deactivated), so a routine never runs after its owner is gone.
//
//   engine::Routine Tutorial() {
//       co_await engine::WaitForSeconds(1.3f);
//       co_await engine::WaitWhile([this] { return _waitingForTouch; });
//   }
#pragma once

#include "engine/CoroutineSupport.h"
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { NextFrame, Seconds, RealSeconds, Until };
    Kind kind = Kind::NextFrame;
    double seconds = 0;              // length of a Seconds / RealSeconds wait
    double resumeAt = 0;             // clock value at which a timed wait ends (set by the runner)
    bool armed = false;              // resumeAt has been computed
    std::function<bool()> condition; // Until: resume once this returns true
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h)
        : _h(h) {}
    Routine(Routine&& o) noexcept
        : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(_h, {}); }
    bool Valid() const { return static_cast<bool>(_h); }

private:
    void Reset() {
        if (_h) _h.destroy();
        _h = {};
    }
    Handle _h;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
} // namespace detail

// Waits until the next frame's routine pass.
inline detail::WaitAwaiter NextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame}}; }
// Waits this many seconds of scaled game time (stands still while the time scale is 0).
inline detail::WaitAwaiter WaitForSeconds(float s) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    w.seconds = s;
    return {std::move(w)};
}
// Waits this many seconds of real time, whatever the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(float s) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::RealSeconds;
    w.seconds = s;
    return {std::move(w)};
}
// Waits until the condition holds; it is checked once per frame, first on the next frame.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Until;
    w.condition = std::move(condition);
    return {std::move(w)};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

} // namespace engine
