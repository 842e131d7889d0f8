#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Says what to do after a failed attempt: when the figure has come to rest during play anywhere but
/// the finish (lying in a pit, stuck on a ledge), the restart button pulses and a short line says how
/// to try again. It changes no rule of lives and restarts; it only points at the button.
class RetryHint : public eng::Component {
    FLIPFALL_COMPONENT(RetryHint, eng::Component)
public:
    static constexpr const char* kHintText = "Tap \u21bb to try again";

    eng::Ref<eng::SceneObject> restartButton; // pulses while the hint shows
    eng::Ref<eng::SceneObject> hintRoot;      // the line, shown while the hint shows
    float restTime = 2.0f;                    // s of scaled time at rest before the hint
    float restSpeed = 0.35f;                  // m/s: the figure's chest slower than this is at rest
    float moveOnSpeed = 1.5f;                 // m/s: faster than this it is moving again
    float pulseScale = 0.14f;                 // the button grows by up to this share
    float pulseRate = 1.6f;                   // pulses per s of real time

    static void Describe(eng::TypeBuilder<RetryHint>& t);

    bool showing() const { return showing_; }

    void OnStart() override;
    void OnUpdate() override;

private:
    /// The ragdoll's chest speed, m/s; none while the attempt cannot need the hint (not in play, the
    /// figure holding on to something, no ragdoll).
    bool RestingSpeed(float& speed) const;
    void Show(bool show);

    float restingFor_ = 0.0f; // s of scaled time
    bool showing_ = false;
    float pulsePhase_ = 0.0f; // turns
};
