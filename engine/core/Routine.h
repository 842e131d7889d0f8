#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace eng {

class Component;
class Time;
struct RoutineState;
class RoutineScheduler;

// Waits a routine can `co_await`.
struct NextFrame {};
/// Seconds of scaled time: stretched by slow motion, frozen while the time scale is 0.
struct WaitSeconds {
    float seconds = 0.0f;
};
/// Seconds of real time, unaffected by the time scale.
struct WaitRealtime {
    float seconds = 0.0f;
};
/// After every OnLateUpdate of the current frame.
struct EndOfFrame {};
/// After the next physics step and its contact handlers.
struct EndOfPhysicsStep {};
/// Until the predicate returns true; checked once per frame.
///
/// The object itself is trivially destructible and hands its predicate over on the heap: GCC 12
/// destroys a braced temporary written inside `co_await` twice, which would free a captured state
/// twice. The routine takes the predicate over when it awaits, so nothing is left to free here.
/// The lambda written inside `co_await` is such a temporary too: let it capture only what is trivially
/// destructible (pointers, references, numbers), never a shared pointer, and keep owners in the frame.
struct WaitUntil {
    template <class F>
    WaitUntil(F predicate) : predicate_(new std::function<bool()>(std::move(predicate))) {}

    /// The predicate, owned by the caller from now on.
    std::unique_ptr<std::function<bool()>> Take() { return std::unique_ptr<std::function<bool()>>(predicate_); }

private:
    std::function<bool()>* predicate_; // owned until Take()
};

class RoutinePromise;

/// A timed routine that has not been started yet. Start it on a component
/// (`component.StartRoutine(...)`) or `co_await` it inside another routine, which then waits for it.
class [[nodiscard]] Routine {
public:
    using promise_type = RoutinePromise;

    Routine() = default;
    explicit Routine(std::coroutine_handle<RoutinePromise> handle) : handle_(handle) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return bool(handle_); }
    std::coroutine_handle<RoutinePromise> Release() { return std::exchange(handle_, {}); }

    struct ChildAwaiter;

private:
    std::coroutine_handle<RoutinePromise> handle_;
};

/// A handle to a started routine. It does not keep the routine alive.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    /// True until the routine has finished or been cancelled.
    bool IsRunning() const;
    /// Cancels the routine; it runs no further step.
    void Stop();
    explicit operator bool() const { return IsRunning(); }

    /// `co_await handle` inside a routine waits for a routine that is already running elsewhere.
    struct Awaiter;

private:
    friend class RoutinePromise;
    std::weak_ptr<RoutineState> state_;
};

enum class WaitKind : uint8_t { None, NextFrame, ScaledTime, RealTime, EndOfFrame, EndOfPhysicsStep, Until, Child, Other };

struct RoutineState {
    uint64_t id = 0;
    std::coroutine_handle<RoutinePromise> handle;
    Component* owner = nullptr;
    std::shared_ptr<LifeToken> ownerToken;
    RoutineScheduler* scheduler = nullptr;
    WaitKind wait = WaitKind::None;
    int64_t waitFrame = 0;    // frame in which the wait began
    int64_t waitStep = 0;     // physics step count when the wait began
    double until = 0.0;       // scaled or real time at which a timed wait ends
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> child;      // the routine this one waits for
    std::weak_ptr<RoutineState> other;        // a started routine this one waits for
    std::weak_ptr<RoutineState> parent;       // the routine waiting for this one as its child
    std::weak_ptr<RoutineState> self;
    uint64_t lastPass = 0;
    bool running = false;
    bool done = false;
    bool cancelled = false;
};

class RoutinePromise {
public:
    Routine get_return_object() { return Routine{std::coroutine_handle<RoutinePromise>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    auto await_transform(NextFrame) { return Wait(WaitKind::NextFrame, 0.0); }
    auto await_transform(WaitSeconds w);
    auto await_transform(WaitRealtime w);
    auto await_transform(EndOfFrame) { return Wait(WaitKind::EndOfFrame, 0.0); }
    auto await_transform(EndOfPhysicsStep) { return Wait(WaitKind::EndOfPhysicsStep, 0.0); }
    auto await_transform(WaitUntil w);
    Routine::ChildAwaiter await_transform(Routine&& child);
    RoutineHandle::Awaiter await_transform(const RoutineHandle& handle);

    RoutineState* state = nullptr;

    struct WaitAwaiter {
        RoutineState* state;
        WaitKind kind;
        double amount;
        std::function<bool()> predicate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) noexcept;
        void await_resume() const noexcept {}
    };

private:
    WaitAwaiter Wait(WaitKind kind, double amount, std::function<bool()> predicate = {}) {
        return WaitAwaiter{state, kind, amount, std::move(predicate)};
    }
};

inline auto RoutinePromise::await_transform(WaitSeconds w) { return Wait(WaitKind::ScaledTime, w.seconds); }
inline auto RoutinePromise::await_transform(WaitRealtime w) { return Wait(WaitKind::RealTime, w.seconds); }
inline auto RoutinePromise::await_transform(WaitUntil w) {
    return Wait(WaitKind::Until, 0.0, std::move(*w.Take()));
}

struct Routine::ChildAwaiter {
    RoutineState* parent;
    std::coroutine_handle<RoutinePromise> child;
    bool await_ready() const noexcept { return !child; }
    /// Runs the child's first step; the parent goes on at once if the child finished in it.
    bool await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};

struct RoutineHandle::Awaiter {
    RoutineState* waiter;
    std::weak_ptr<RoutineState> target;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

enum class RoutinePhase { Frame, EndOfFrame, AfterPhysicsStep };

/// Runs every started routine. The engine owns one and calls RunPhase at the points of the frame.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    void Cancel(RoutineState& state);
    void RunPhase(RoutinePhase phase);
    /// Counts physics steps so that EndOfPhysicsStep waits for the next one.
    void NotePhysicsStep() { ++physicsSteps_; }
    /// Routines started and not yet finished or cancelled.
    size_t count() const;
    /// Cancels everything (engine shutdown).
    void Clear();

    std::shared_ptr<RoutineState> StartChild(RoutineState& parent, std::coroutine_handle<RoutinePromise> child);
    void BeginWait(RoutineState& state, WaitKind kind, double amount, std::function<bool()> predicate);
    int64_t physicsSteps() const { return physicsSteps_; }

private:
    bool Ready(const RoutineState& state, RoutinePhase phase) const;
    /// Resumes one step; then, if it finished, the routines waiting for it.
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Purge();

    const Time& time_;
    std::vector<std::shared_ptr<RoutineState>> states_;
    uint64_t nextId_ = 1;
    uint64_t pass_ = 0;
    int64_t physicsSteps_ = 0;
    int depth_ = 0;
};

} // namespace eng
