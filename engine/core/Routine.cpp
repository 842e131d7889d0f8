/*
 * Runs coroutines in steps spread over frames. Start moves a coroutine frame into a shared
 * RoutineState and runs it to its first wait; the awaiters record that wait through BeginWait, and
 * RunPhase resumes the routines whose wait is over. A routine awaited by another becomes its
 * child: it shares the owner, and its end lets the parent go on. Finished and cancelled states
 * stay in the list until Purge, because steps can start or cancel routines while the list is being
 * walked.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void RoutinePromise::unhandled_exception() {
    try {
        // Rethrown to reach the active exception by type. Once this handler returns, the coroutine
        // goes to its final suspend point, so a failed routine counts as done and a waiting parent
        // continues.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed");
    }
}

Routine::ChildAwaiter RoutinePromise::await_transform(Routine&& child) {
    // Release empties the Routine, so its destructor does not destroy the frame that now belongs
    // to the awaiter.
    return Routine::ChildAwaiter{state, child.Release()};
}

RoutineHandle::Awaiter RoutinePromise::await_transform(const RoutineHandle& handle) {
    return RoutineHandle::Awaiter{state, handle.state_};
}

void RoutinePromise::WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    state->scheduler->BeginWait(*state, kind, amount, std::move(predicate));
}

bool Routine::ChildAwaiter::await_suspend(std::coroutine_handle<>) {
    auto childState = parent->scheduler->StartChild(*parent, child);
    // The child's state owns the frame from here on.
    child = {};
    if (childState->done || childState->cancelled) {
        parent->child.reset();
        // Returning false resumes the parent without suspending it, so a child that ends in its
        // first step costs no frame.
        return false;
    }
    return true;
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->cancelled;
}

void RoutineHandle::Stop() {
    if (auto s = state_.lock(); s && !s->done && !s->cancelled) s->scheduler->Cancel(*s);
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
    auto s = target.lock();
    // An expired state counts as finished, since the scheduler drops states after they end.
    return !s || s->done || s->cancelled;
}

void RoutineHandle::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
    waiter->scheduler->BeginWait(*waiter, WaitKind::Other, 0.0, {});
    waiter->other = target;
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    // The list is emptied first: destroying a frame runs the destructors of its locals, and one
    // that calls back into the scheduler must not disturb this loop.
    auto states = std::move(states_);
    states_.clear();
    for (auto& s : states) {
        s->cancelled = true;
        if (s->handle && !s->running) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

size_t RoutineScheduler::count() const {
    size_t n = 0;
    for (const auto& s : states_)
        if (!s->done && !s->cancelled) ++n;
    return n;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    auto state = std::make_shared<RoutineState>();
    state->id = nextId_++;
    state->handle = routine.Release();
    state->owner = &owner;
    state->ownerToken = owner.Token();
    state->scheduler = this;
    state->self = state;
    state->handle.promise().state = state.get();
    // Listed before the first step, so code in that step can already stop it through its owner.
    // The returned handle may belong to a routine that has finished.
    states_.push_back(state);
    Resume(state);
    return RoutineHandle{state};
}

std::shared_ptr<RoutineState> RoutineScheduler::StartChild(RoutineState& parent,
                                                           std::coroutine_handle<RoutinePromise> child) {
    auto state = std::make_shared<RoutineState>();
    state->id = nextId_++;
    state->handle = child;
    state->owner = parent.owner;
    state->ownerToken = parent.ownerToken;
    state->scheduler = this;
    child.promise().state = state.get();
    // Set before the first step, because a child that awaits a child of its own passes this on as
    // the parent link.
    state->self = state;
    state->parent = parent.self;
    parent.child = state;
    parent.wait = WaitKind::Child;
    states_.push_back(state);
    // The child's first step runs inside the parent's step: no Resume chain to the parent here.
    state->running = true;
    state->handle.resume();
    state->running = false;
    if (state->handle.done()) state->done = true;
    if (state->done || state->cancelled) {
        // The parent goes straight on in this case, so it must not be left marked as waiting.
        parent.wait = WaitKind::None;
        state->parent.reset();
    }
    return state;
}

void RoutineScheduler::BeginWait(RoutineState& state, WaitKind kind, double amount,
                                 std::function<bool()> predicate) {
    state.wait = kind;
    // Both counters are noted for every kind of wait; Ready compares them so that a wait cannot
    // end in the frame or physics step in which it began.
    state.waitFrame = time_.frameCount();
    state.waitStep = physicsSteps_;
    state.predicate = std::move(predicate);
    if (kind == WaitKind::ScaledTime) state.until = time_.time() + amount;
    if (kind == WaitKind::RealTime) state.until = time_.realtime() + amount;
}

void RoutineScheduler::Cancel(RoutineState& state) {
    if (state.cancelled) return;
    state.cancelled = true;
    // A child exists only to serve its parent, so the whole chain below goes too.
    if (state.child) Cancel(*state.child);
    // A frame must not be destroyed while it executes. A running one is only flagged here and
    // freed after its step returns.
    if (state.handle && !state.running) {
        state.handle.destroy();
        state.handle = {};
    }
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Walked by index because destroying a frame may run code that appends to the list.
    for (size_t i = 0; i < states_.size(); ++i) {
        RoutineState& s = *states_[i];
        if (s.owner == &owner && !s.done && !s.cancelled) Cancel(s);
    }
}

bool RoutineScheduler::Ready(const RoutineState& s, RoutinePhase phase) const {
    switch (phase) {
    // A wait begun at step count 5 is ready once the count is 6, so NotePhysicsStep has to come
    // before this phase.
    case RoutinePhase::AfterPhysicsStep: return s.wait == WaitKind::EndOfPhysicsStep && physicsSteps_ > s.waitStep;
    case RoutinePhase::EndOfFrame: return s.wait == WaitKind::EndOfFrame;
    case RoutinePhase::Frame: break;
    }
    // Holds for timed waits too: zero seconds awaited in frame 10 end in frame 11 at the earliest.
    if (time_.frameCount() <= s.waitFrame) return false;
    switch (s.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::ScaledTime: return time_.time() >= s.until;
    case WaitKind::RealTime: return time_.realtime() >= s.until;
    case WaitKind::Until: return !s.predicate || s.predicate();
    case WaitKind::Other: {
        auto target = s.other.lock();
        return !target || target->done || target->cancelled;
    }
    // Child waits land here, since Resume continues the parent, as do the end-of-frame and physics
    // waits that have their own phases.
    default: return false;
    }
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& start) {
    std::shared_ptr<RoutineState> state = start;
    while (state && !state->cancelled && state->handle) {
        state->wait = WaitKind::None;
        state->lastPass = pass_;
        state->running = true;
        ++depth_;
        state->handle.resume();
        --depth_;
        state->running = false;
        if (state->cancelled) {
            // Cancelled during its own step: Cancel left the frame alone, so it is freed now.
            if (state->handle) {
                state->handle.destroy();
                state->handle = {};
            }
            return;
        }
        if (!state->handle.done()) return;
        state->done = true;
        // A parent waiting for this child goes on in the same pass.
        auto parent = state->parent.lock();
        state->parent.reset();
        // The link must match in both directions, so a parent that no longer waits for this child
        // is not resumed.
        if (!parent || parent->cancelled || parent->child != state) return;
        parent->child.reset();
        state = parent;
    }
}

void RoutineScheduler::RunPhase(RoutinePhase phase) {
    ++pass_;
    for (size_t i = 0; i < states_.size(); ++i) {
        // Copied because a step may start routines and reallocate the list.
        std::shared_ptr<RoutineState> s = states_[i];
        // A routine started during this pass is appended and met later in this same loop; lastPass
        // keeps it from a second step.
        if (s->done || s->cancelled || s->running || s->lastPass == pass_) continue;
        // The token is read first, as the owner pointer may dangle once it is dead. A disabled or
        // inactive owner ends its routines rather than pausing them.
        if (!s->ownerToken->alive || !s->owner->isActiveAndEnabled()) {
            Cancel(*s);
            continue;
        }
        if (Ready(*s, phase)) Resume(s);
    }
    // In a pass nested inside a routine's step, erasing would shift the entries under the outer
    // loop's index.
    if (depth_ == 0) Purge();
}

void RoutineScheduler::Purge() {
    std::erase_if(states_, [](const std::shared_ptr<RoutineState>& s) {
        if (s->running || !(s->done || s->cancelled)) return false;
        // A finished coroutine stays suspended at its end, so its frame still has to be destroyed.
        if (s->handle) {
            s->handle.destroy();
            s->handle = {};
        }
        return true;
    });
}

} // namespace eng
