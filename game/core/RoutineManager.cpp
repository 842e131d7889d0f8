/*
 * Turns a callback into a routine that waits for frames, scaled time or real time and then calls
 * it. The three coroutines of MCFuncExt do the waiting; its other helpers start them on the
 * caller's component, while RoutineManager starts them on itself and returns the handle.
 */
#include "game/core/RoutineManager.h"

FLIPFALL_REGISTER_COMPONENT(RoutineManager);

// The action is taken by value, so the coroutine owns it while suspended; a reference could
// outlive the caller's function.
eng::Routine MCFuncExt::WaitFrames(std::function<void()> action, long ticks) {
    for (long i = 0; i < ticks; ++i) co_await eng::NextFrame{};
    // Calling an empty std::function would throw, so an empty action makes this a plain wait.
    if (action) action();
}

eng::Routine MCFuncExt::WaitScaled(std::function<void()> action, float delay) {
    co_await eng::WaitSeconds{delay};
    if (action) action();
}

eng::Routine MCFuncExt::WaitReal(std::function<void()> action, float delay) {
    co_await eng::WaitRealtime{delay};
    if (action) action();
}

void MCFuncExt::Wait(eng::Component& m, std::function<void()> action, float delay) {
    m.StartRoutine(WaitScaled(std::move(action), delay));
}

void MCFuncExt::WaitRealtime(eng::Component& m, std::function<void()> action, float delay) {
    m.StartRoutine(WaitReal(std::move(action), delay));
}

// The argument's type picks the unit: 2 waits two frames, 2.0f two seconds.
void MCFuncExt::Wait(eng::Component& m, std::function<void()> action, int ticks) {
    m.StartRoutine(WaitFrames(std::move(action), ticks));
}

eng::RoutineHandle RoutineManager::RunAction(Action action, long ticks) {
    return StartRoutine(MCFuncExt::WaitFrames(std::move(action), ticks));
}

eng::RoutineHandle RoutineManager::RunAction(Action action, float timeDelay) {
    return StartRoutine(MCFuncExt::WaitScaled(std::move(action), timeDelay));
}

eng::RoutineHandle RoutineManager::RunActionNonDeltaTime(Action action, float timeDelay) {
    return StartRoutine(MCFuncExt::WaitReal(std::move(action), timeDelay));
}

eng::Routine RoutineManager::whileLoop(float parameter, std::function<bool(float)> comparer,
                                       std::function<float(float)> increment, std::function<void(float)> action) {
    // An empty `comparer` ends the loop at once; an empty `increment` repeats the same value for
    // as long as the comparer accepts it.
    while (comparer && comparer(parameter)) {
        if (action) action(parameter);
        if (increment) parameter = increment(parameter);
        co_await eng::NextFrame{};
    }
}
