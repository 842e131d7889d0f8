#pragma once

#include <functional>

#include "engine/core/Routine.h"
#include "game/core/SinglentonComponent.h"

/// The shared owner of delayed actions. Stopping all of its routines cancels every action started
/// through it, which the level controllers do before they leave a level.
class RoutineManager : public SinglentonComponent<RoutineManager> {
    FLIPFALL_COMPONENT(RoutineManager, SinglentonComponent<RoutineManager>)
public:
    using Action = std::function<void()>;

    /// Waits `ticks` frames, then calls `action` (at once, inside this call, for 0 or less).
    eng::RoutineHandle RunAction(Action action, long ticks);
    /// Waits `timeDelay` seconds of scaled time, then calls `action`.
    eng::RoutineHandle RunAction(Action action, float timeDelay);
    /// Waits `timeDelay` seconds of real time, then calls `action`.
    eng::RoutineHandle RunActionNonDeltaTime(Action action, float timeDelay);

    /// A routine to run inside another one: while `comparer(parameter)` holds it calls `action`,
    /// steps `parameter` by `increment` and waits a frame.
    static eng::Routine whileLoop(float parameter, std::function<bool(float)> comparer,
                                  std::function<float(float)> increment, std::function<void(float)> action);
};

/// Fire-after-a-delay helpers that run on a given component.
struct MCFuncExt {
    static void Wait(eng::Component& m, std::function<void()> action, float delay);
    static void WaitRealtime(eng::Component& m, std::function<void()> action, float delay);
    static void Wait(eng::Component& m, std::function<void()> action, int ticks);

    static eng::Routine WaitFrames(std::function<void()> action, long ticks);
    static eng::Routine WaitScaled(std::function<void()> action, float delay);
    static eng::Routine WaitReal(std::function<void()> action, float delay);
};
