/*
 * Runs one slow motion at a time as a routine that ramps the global time scale down, holds it and
 * ramps it back. CreateSlowmotion stores the request and starts the routine, which moves through
 * the states and clears them at its end; StopSlowmotion does that clearing itself when it cuts the
 * routine short.
 */
#include "game/player/SlowmotionManager.h"

#include "engine/core/Log.h"
#include "game/effects/EffectsManager.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(SlowmotionManager);

void SlowmotionManager::CreateSlowmotion(SlowmotionParams params) {
    savedParams = std::move(params);
    if (state != SlowmotionState::none || currentSlowmotionRoutine.IsRunning()) {
        eng::Log::Info("Can't start new slowmotion before completing previous!");
        return;
    }
    currentSlowmotionRoutine = StartRoutine(SlowmotionRoutine());
}

void SlowmotionManager::StopSlowmotion() {
    if (!currentSlowmotionRoutine.IsRunning()) return;
    StopRoutine(currentSlowmotionRoutine);
    currentSlowmotionRoutine = {};
    state = SlowmotionState::none;
    isRunningSlowmotion = false;
    SetTimeScale(1.0);
}

double SlowmotionManager::Now() const {
    return engine().time().realtime();
}

void SlowmotionManager::SetTimeScale(double scale) {
    engine().time().SetTimeScale(float(scale));
}

eng::Routine SlowmotionManager::SlowmotionRoutine() {
    // A copy: a refused request overwrites `savedParams` while this one runs.
    const SlowmotionParams p = savedParams;
    isRunningSlowmotion = true;
    // The ramp out returns to this scale, so a slow motion begun at 0.5 ends at 0.5.
    const double s0 = engine().time().timeScale();
    state = SlowmotionState::transitionIn;
    if (EffectsManager* fx = EffectsManager::instance())
        fx->PlaySoundOnce("SlowmotionIn", SoundPlaySettings{kSoundVolume, kSoundPitch});
    double start = Now();

    while (Now() < start + p.transitionInDuration) {
        // From 1 to 0.1 over 0.25 s, 0.125 s in gives k = 0.5 and a scale of 0.55. A zero duration
        // skips the loop and so the division.
        const double k = std::clamp((Now() - start) / p.transitionInDuration, 0.0, 1.0);
        SetTimeScale(s0 + (p.targetTimeScaleValue - s0) * k);
        co_await eng::NextFrame{};
    }
    // The last frame of the loop can stop short of k = 1, so the target is set exactly here.
    SetTimeScale(p.targetTimeScaleValue);
    state = SlowmotionState::duration;
    start = Now();

    // With a condition there is no time limit: the hold lasts until it returns true or
    // StopSlowmotion is called.
    if (p.eventController) {
        co_await eng::WaitUntil{p.eventController};
    } else {
        while (Now() < start + p.targetTimeScaleDuration)
            co_await eng::NextFrame{};
    }

    state = SlowmotionState::transitionOut;
    if (EffectsManager* fx = EffectsManager::instance())
        fx->PlaySoundOnce("SlowmotionOut", SoundPlaySettings{kSoundVolume, kSoundPitch});
    start = Now();
    while (Now() < start + p.transitionOutDuration) {
        const double k = std::clamp((Now() - start) / p.transitionOutDuration, 0.0, 1.0);
        SetTimeScale(p.targetTimeScaleValue + (s0 - p.targetTimeScaleValue) * k);
        co_await eng::NextFrame{};
    }

    SetTimeScale(s0);
    currentSlowmotionRoutine = {};
    state = SlowmotionState::none;
    isRunningSlowmotion = false;
}
