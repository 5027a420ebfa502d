#pragma once
#include "engine/coroutine.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vorla::engine {

struct RoutineEntry;

// A timed behaviour written top to bottom: a C++20 coroutine that a component starts
// with start(), optionally by name. It runs at once up to its first wait, then resumes
// when the wait is over. Waits: wait_seconds(), next_fixed_step(), end_of_frame(), or
// co_await on a Tween (its completion).
class Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        Routine get_return_object() { return Routine{coroutine_handle<promise_type>::from_promise(*this)}; }
        suspend_always initial_suspend() noexcept { return {}; }
        suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // The scheduler takes the coroutine over.
    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

enum class WaitKind : std::uint8_t { None, Seconds, FixedStep, EndOfFrame, Tween };

struct RoutineEntry {
    class Component* owner = nullptr;
    std::string_view name() const { return name_storage; }
    std::string name_storage;
    Routine::Handle handle;
    WaitKind wait = WaitKind::None;
    double wake_time = 0;
    // When the wait it resumes from was due: a later wait or tween counts from there.
    double resume_at = 0;
    std::uint64_t tween = 0;
    // Its place in start order: the order in which the routines due at one moment resume.
    std::uint64_t serial = 0;
    // The scheduler's lists of waiting routines this one is on (a bit a wait kind).
    std::uint8_t listed = 0;
    bool stopped = false;
    bool running = false;
    bool dead = false;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::uint64_t tween = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
} // namespace detail

// Seconds of game time, counted from the moment of the wait: for a routine that resumed from
// a wait, the moment that wait was due, so a chain of waits and tweens ends at the sum of its
// lengths whatever the steps round each to.
inline detail::WaitAwaiter wait_seconds(double seconds) { return {WaitKind::Seconds, seconds}; }
// Resumes right after the next fixed step's callbacks.
inline detail::WaitAwaiter next_fixed_step() { return {WaitKind::FixedStep}; }
// Resumes after the current frame has been rendered.
inline detail::WaitAwaiter end_of_frame() { return {WaitKind::EndOfFrame}; }

} // namespace vorla::engine
