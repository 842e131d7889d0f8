#pragma once

#include <cstdint>

namespace eng {

/// The engine's clock, advanced once per frame by the main loop. Scaled time follows the time scale;
/// real time does not. Inside a physics step `deltaTime()` is the fixed step.
class Time {
public:
    /// Scaled seconds since the engine started.
    double time() const { return time_; }
    /// Real seconds since the engine started.
    double realtime() const { return realtime_; }
    /// Scaled seconds of the current frame (the fixed step inside a physics step).
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    /// Real seconds of the current frame.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Scaled seconds of one physics step.
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// The shortest physics step, s; a shorter one is lengthened to this.
    static constexpr float kMinFixedDeltaTime = 1e-5f;
    void SetFixedDeltaTime(float seconds) {
        fixedDeltaTime_ = seconds > kMinFixedDeltaTime ? seconds : kMinFixedDeltaTime;
    }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    /// Scaled time at the start of the current physics step.
    double fixedTime() const { return fixedTime_; }
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    /// Longest scaled frame the loop catches up on; a long stall does not run hundreds of steps.
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

private:
    friend class Engine;

    double time_ = 0.0;
    double realtime_ = 0.0;
    double fixedTime_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.0f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

} // namespace eng
