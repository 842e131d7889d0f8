#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/SinglentonComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

/// How a slow motion's hold ends: after a fixed time, or when a condition becomes true.
enum class SlowmotionType : int32_t { constant = 0, eventControlled = 1 };
/// Where a slow motion stands.
enum class SlowmotionState : int32_t { none = 0, transitionIn = 1, duration = 2, transitionOut = 3 };

template <> struct eng::EnumNames<SlowmotionType> {
    static constexpr std::array<std::pair<SlowmotionType, const char*>, 2> entries{
        {{SlowmotionType::constant, "constant"}, {SlowmotionType::eventControlled, "eventControlled"}}};
};
template <> struct eng::EnumNames<SlowmotionState> {
    static constexpr std::array<std::pair<SlowmotionState, const char*>, 4> entries{
        {{SlowmotionState::none, "none"},
         {SlowmotionState::transitionIn, "transitionIn"},
         {SlowmotionState::duration, "duration"},
         {SlowmotionState::transitionOut, "transitionOut"}}};
};

/// One slow-motion request. All durations are real seconds: the slow motion must not be stretched by
/// the scale it sets.
struct SlowmotionParams {
    float targetTimeScaleValue = 0.1f;     // time scale during the hold
    float transitionInDuration = 0.25f;    // s (real), from the current scale to the target
    float targetTimeScaleDuration = 1.0f;  // s (real), the hold; ignored when there is a condition
    float transitionOutDuration = 0.25f;   // s (real), back to the scale found at the start
    std::function<bool()> eventController; // ends the hold when it returns true; none = timed hold

    SlowmotionParams() = default;
    SlowmotionParams(float targetTimeScaleValue, float transitionInDuration, float targetTimeScaleDuration,
                     float transitionOutDuration, std::function<bool()> eventController)
        : targetTimeScaleValue(targetTimeScaleValue), transitionInDuration(transitionInDuration),
          targetTimeScaleDuration(targetTimeScaleDuration), transitionOutDuration(transitionOutDuration),
          eventController(std::move(eventController)) {}

    SlowmotionType type() const {
        return eventController ? SlowmotionType::eventControlled : SlowmotionType::constant;
    }
};

/// The scene's slow motion: lowers the engine's global time scale smoothly, holds it for a time or
/// until a condition, and brings it back, with a sound at each end. One slow motion at a time.
class SlowmotionManager : public SinglentonComponent<SlowmotionManager> {
    FLIPFALL_COMPONENT(SlowmotionManager, SinglentonComponent<SlowmotionManager>)
public:
    static constexpr float kSoundVolume = 0.15f;
    static constexpr float kSoundPitch = 1.2f;

    SlowmotionState state = SlowmotionState::none;
    SlowmotionParams savedParams;                // the last request, kept even when it was refused
    eng::RoutineHandle currentSlowmotionRoutine; // the slow motion in progress, if any
    bool isRunningSlowmotion = false;            // the weapon mode refuses to start while true

    /// Starts a slow motion unless one is in progress (then logs and drops it; `savedParams` still
    /// takes the new values).
    void CreateSlowmotion(SlowmotionParams params);
    /// Ends the slow motion in progress at once with a time scale of 1 (not the scale it found).
    void StopSlowmotion();

private:
    eng::Routine SlowmotionRoutine();
    void SetTimeScale(double scale);
    double Now() const;
};
