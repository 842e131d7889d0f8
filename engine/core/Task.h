#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

/// The failure of a task that was cancelled, or abandoned by everything that could complete it.
struct TaskCanceled : std::runtime_error {
    TaskCanceled() : std::runtime_error("the task was canceled") {}
};

namespace detail {

struct Nothing {};

/// The shared state of one task: its result or failure, and who waits for it.
template <class T>
struct TaskState {
    using Value = std::conditional_t<std::is_void_v<T>, Nothing, T>;

    std::mutex mutex;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;

    /// Completes the task once; continuations run on the main thread (at once when completed there,
    /// else through the main-thread queue of the engine that was current when they were added).
    bool Complete(std::optional<Value> v, std::exception_ptr e) {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            if (done) return false;
            done = true;
            value = std::move(v);
            error = e;
            run.swap(continuations);
        }
        for (auto& c : run) c();
        return true;
    }

    void OnDone(std::function<void()> continuation) {
        {
            std::lock_guard lock(mutex);
            if (!done) {
                continuations.push_back(std::move(continuation));
                return;
            }
        }
        continuation();
    }

    /// Nothing can complete the task any more (its last source or its coroutine went away unfinished):
    /// it ends as cancelled and its waiters are freed without being resumed. Nothing of theirs runs.
    void Abandon() {
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            error = std::make_exception_ptr(TaskCanceled());
            dropped.swap(continuations);
        }
    }
};

/// A suspended coroutine, owned by whatever will resume it. Dropped without being resumed (its task
/// can never complete: the source went with the engine, the queue went unrun), it destroys the
/// coroutine, so nothing that waits forever is leaked.
class SuspendedFrame {
public:
    explicit SuspendedFrame(std::coroutine_handle<> handle) : handle_(handle) {}
    SuspendedFrame(const SuspendedFrame&) = delete;
    SuspendedFrame& operator=(const SuspendedFrame&) = delete;
    ~SuspendedFrame() {
        if (handle_) handle_.destroy();
    }
    void Resume() {
        if (std::coroutine_handle<> h = std::exchange(handle_, {})) h.resume();
    }

private:
    std::coroutine_handle<> handle_;
};

/// Resumes `frame` on the main thread of `queue`: at once when already there, else through the queue.
inline void ResumeOnMainThread(std::function<void()> resume, MainThreadQueue* queue) {
    if (!queue || queue->IsMainThread()) resume();
    else queue->Post(std::move(resume));
}

} // namespace detail

template <class T>
class TaskCompletionSource;

/// An asynchronous result. A coroutine returning Task<T> starts at once and runs until it first waits;
/// `co_await task` inside another task waits for it and yields its value or rethrows its failure.
///
/// Await a task held in a local (`Task<R> t = Call(args); co_await t;`), never a call written inside
/// `co_await`: GCC 12 mishandles temporaries made inside an awaited expression (a default argument, a
/// string from a literal) and may copy or destroy them twice.
template <class T = void>
class [[nodiscard]] Task {
public:
    using State = detail::TaskState<T>;

    Task() : state_(std::make_shared<State>()) {}
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    bool IsFaulted() const {
        std::lock_guard lock(state_->mutex);
        return state_->done && state_->error;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    /// The value of a task that completed without failure (rethrows its failure).
    decltype(auto) Result() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->done) throw std::logic_error("the task has not completed");
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return (*state_->value);
    }
    /// Calls `f` (on the main thread) once the task completes.
    void OnCompleted(std::function<void()> f) const { state_->OnDone(std::move(f)); }

    /// A task that completes after `seconds` of real time, checked once per frame.
    static Task<void> Delay(float seconds);
    static Task FromResult(typename State::Value value) {
        auto s = std::make_shared<State>();
        s->Complete(std::move(value), nullptr);
        return Task(s);
    }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->Complete(std::nullopt, e);
        return Task(s);
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        /// The awaited task owns the suspended frame until it resumes it; abandoned, it frees it.
        void await_suspend(std::coroutine_handle<> h) {
            Engine* engine = Engine::CurrentIfAny();
            MainThreadQueue* queue = engine ? &engine->mainThread() : nullptr;
            state->OnDone([frame = std::make_shared<detail::SuspendedFrame>(h), queue] {
                detail::ResumeOnMainThread([frame] { frame->Resume(); }, queue);
            });
        }
        decltype(auto) await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return std::move(*state->value);
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        PromiseBase() = default;
        PromiseBase(const PromiseBase&) = delete;
        PromiseBase& operator=(const PromiseBase&) = delete;
        /// A coroutine destroyed before it finished (freed while it waited) abandons its task.
        ~PromiseBase() { state->Abandon(); }
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->Complete(std::nullopt, std::current_exception()); }
    };
    struct VoidPromise : PromiseBase {
        void return_void() { this->state->Complete(detail::Nothing{}, nullptr); }
    };
    struct ValuePromise : PromiseBase {
        template <class U>
        void return_value(U&& v) {
            this->state->Complete(typename State::Value(std::forward<U>(v)), nullptr);
        }
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise>;

    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

/// Completes a task from outside: SetResult, SetException, SetCanceled. Safe from any thread. Copies
/// share one source; when the last copy goes without completing, the task is abandoned (see
/// TaskState::Abandon), so drop sources on the main thread.
template <class T = void>
class TaskCompletionSource {
public:
    using Value = typename detail::TaskState<T>::Value;
    using TaskCanceled = eng::TaskCanceled;

    TaskCompletionSource() : source_(std::make_shared<Source>()) {}
    Task<T> task() const { return Task<T>(source_->state); }

    void SetResult(Value value = Value{}) {
        if (!TrySetResult(std::move(value))) throw std::logic_error("the task has already completed");
    }
    bool TrySetResult(Value value = Value{}) { return source_->state->Complete(std::move(value), nullptr); }
    bool TrySetException(std::exception_ptr e) { return source_->state->Complete(std::nullopt, e); }
    void SetException(std::exception_ptr e) {
        if (!TrySetException(e)) throw std::logic_error("the task has already completed");
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceled())); }

private:
    struct Source {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        Source() = default;
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;
        ~Source() { state->Abandon(); }
    };
    std::shared_ptr<Source> source_;
};

/// Completes real-time delays; one per engine.
class TaskTimers final : public EngineSystem {
public:
    static TaskTimers& Of(Engine& engine) {
        if (auto* t = engine.GetSystem<TaskTimers>()) return *t;
        return *static_cast<TaskTimers*>(engine.AddSystem(std::make_unique<TaskTimers>(engine)));
    }
    explicit TaskTimers(Engine& engine) : engine_(engine) {}

    Task<void> After(float seconds) {
        TaskCompletionSource<void> source;
        timers_.push_back({engine_.time().realtime() + seconds, source});
        return source.task();
    }
    void BeginFrame() override {
        const double now = engine_.time().realtime();
        // Completing may add timers; take the due ones first.
        std::vector<TaskCompletionSource<void>> due;
        std::erase_if(timers_, [&](const Timer& t) {
            if (t.at > now) return false;
            due.push_back(t.source);
            return true;
        });
        for (auto& source : due) source.TrySetResult();
    }

private:
    struct Timer {
        double at;
        TaskCompletionSource<void> source;
    };
    Engine& engine_;
    std::vector<Timer> timers_;
};

template <class T>
Task<void> Task<T>::Delay(float seconds) {
    return TaskTimers::Of(Engine::Current()).After(seconds);
}

/// `co_await SwitchToMainThread{}` inside a task continues on the engine's main thread.
struct SwitchToMainThread {
    MainThreadQueue* queue = nullptr;
    bool await_ready() {
        if (!queue)
            if (Engine* engine = Engine::CurrentIfAny()) queue = &engine->mainThread();
        return !queue || queue->IsMainThread();
    }
    void await_suspend(std::coroutine_handle<> h) {
        queue->Post([frame = std::make_shared<detail::SuspendedFrame>(h)] { frame->Resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace eng
