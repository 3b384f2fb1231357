#pragma once
// Routines: C++20 coroutines that run over several frames.
//
//   Routine Countdown::run() {
//       co_await WaitSeconds{1.0f};   // game seconds: held while the time scale is 0
//       co_await NextFrame{};         // resume in the next frame's routine phase
//       co_await EndOfFrame{};        // resume after this frame's render
//       co_await WaitUntil{[&] { return load->is_done(); }};
//       co_await other_routine();     // runs a nested routine to its end
//       HttpResult r = co_await request;  // anything pollable: see Pollable below
//   }
//
// A routine is started with Behaviour::start_routine and runs at once until its first wait.
// Waits resume in the frame's routine phase (after the frame step); an end-of-frame wait resumes
// after rendering. The routine ends when it returns, when it is stopped, or when its object is
// deactivated or destroyed; its frame (and every local) is then destroyed.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace siren {

/// Wait this many game seconds (scaled by the time scale).
struct WaitSeconds {
    float seconds;
};
/// Wait this many real (unscaled) seconds.
struct WaitRealSeconds {
    float seconds;
};
/// Wait until the next frame's routine phase.
struct NextFrame {};
/// Wait until the end of the current frame, after rendering.
struct EndOfFrame {};
/// Wait until the predicate holds; it is checked once per frame in the routine phase.
struct WaitUntil {
    std::function<bool()> predicate;
};

/// Something a routine can wait for without the scene module knowing it (an HTTP request): it
/// says when it is done, checked once per frame in the routine phase, and hands over its result,
/// which becomes the value of the co_await.
template <class T>
concept Pollable = requires(T& t) {
    { t.is_done() } -> std::convertible_to<bool>;
    t.take_result();
};

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until };

/// The clocks a routine's waits read; owned by the engine.
struct RoutineClock {
    double game_time = 0.0;
    double real_time = 0.0;
    std::uint64_t frame = 0;
};

struct RoutineTask;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    template <class Wait> struct WaitAwaiter {
        Wait wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };

    template <Pollable P> struct PollAwaiter {
        P* pollable;
        bool await_ready() const { return pollable->is_done(); }
        void await_suspend(Handle h);
        decltype(auto) await_resume() { return pollable->take_result(); }
    };

    struct NestedAwaiter {
        Handle child;
        ~NestedAwaiter() {
            if (child) child.destroy();
        }
        NestedAwaiter(Handle c) : child(c) {}
        NestedAwaiter(const NestedAwaiter&) = delete;
        NestedAwaiter& operator=(const NestedAwaiter&) = delete;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }

        WaitAwaiter<WaitSeconds> await_transform(WaitSeconds w) { return {w}; }
        WaitAwaiter<WaitRealSeconds> await_transform(WaitRealSeconds w) { return {w}; }
        WaitAwaiter<NextFrame> await_transform(NextFrame w) { return {w}; }
        WaitAwaiter<EndOfFrame> await_transform(EndOfFrame w) { return {w}; }
        WaitAwaiter<WaitUntil> await_transform(WaitUntil w) { return {std::move(w)}; }
        NestedAwaiter await_transform(Routine&& r) { return NestedAwaiter(r.release()); }
        /// The pollable must outlive the wait: a local of the routine, or a temporary of the
        /// co_await expression itself.
        template <class P>
        requires Pollable<std::remove_cvref_t<P>> PollAwaiter<std::remove_cvref_t<P>>
        await_transform(P&& p) {
            return {&p};
        }
    };

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    Handle release() { return std::exchange(m_handle, {}); }
    bool valid() const { return static_cast<bool>(m_handle); }

private:
    Handle m_handle;
};

/// The engine's record of a running routine: the top coroutine, the innermost one currently
/// suspended and what it waits for.
struct RoutineTask {
    Routine::Handle top;
    Routine::Handle current;
    const RoutineClock* clock = nullptr;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::uint64_t wait_frame = 0;
    std::function<bool()> predicate;
    std::uint64_t id = 0;
    const void* owner = nullptr;        // the behaviour that started it
    const void* owner_object = nullptr; // its scene object
    bool running = false;
    bool stopped = false;

    bool finished() const { return !top || top.done(); }
};

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.task) p.task->current = Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

inline std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& cp = child.promise();
    cp.task = parent.promise().task;
    cp.continuation = parent;
    if (cp.task) cp.task->current = child;
    return child;
}

template <Pollable P> void Routine::PollAwaiter<P>::await_suspend(Handle h) {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    t->current = h;
    t->wait = WaitKind::Until;
    P* p = pollable;
    t->predicate = [p] { return p->is_done(); };
}

template <class Wait> void Routine::WaitAwaiter<Wait>::await_suspend(Handle h) {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    const RoutineClock& c = *t->clock;
    t->current = h;
    t->predicate = nullptr;
    if constexpr (std::is_same_v<Wait, WaitSeconds>) {
        t->wait = WaitKind::GameSeconds;
        t->until = c.game_time + static_cast<double>(wait.seconds);
    } else if constexpr (std::is_same_v<Wait, WaitRealSeconds>) {
        t->wait = WaitKind::RealSeconds;
        t->until = c.real_time + static_cast<double>(wait.seconds);
    } else if constexpr (std::is_same_v<Wait, NextFrame>) {
        t->wait = WaitKind::NextFrame;
        t->wait_frame = c.frame;
    } else if constexpr (std::is_same_v<Wait, EndOfFrame>) {
        t->wait = WaitKind::EndOfFrame;
        t->wait_frame = c.frame;
    } else {
        t->wait = WaitKind::Until;
        t->predicate = std::move(wait.predicate);
    }
}

} // namespace siren
