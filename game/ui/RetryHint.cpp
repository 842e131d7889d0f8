/*
 * Suggests a restart when the player's ragdoll has come to rest during play. Each frame
 * RestingSpeed decides whether the attempt counts and gives the chest's speed, OnUpdate runs the
 * rest timer from it, and Show switches the hint line. While the hint is up, the restart button
 * pulses.
 */
#include "game/ui/RetryHint.h"

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameControllerBase.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanPhysicsController.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(RetryHint);

void RetryHint::Describe(eng::TypeBuilder<RetryHint>& t) {
    t.Field("restartButton", &RetryHint::restartButton)
        .Field("hintRoot", &RetryHint::hintRoot)
        .Field("restTime", &RetryHint::restTime)
        .Field("restSpeed", &RetryHint::restSpeed)
        .Field("moveOnSpeed", &RetryHint::moveOnSpeed)
        .Field("pulseScale", &RetryHint::pulseScale)
        .Field("pulseRate", &RetryHint::pulseRate);
}

void RetryHint::OnStart() {
    // Set directly, because Show does nothing unless its argument differs from showing_.
    if (eng::SceneObject* line = hintRoot.Get()) line->SetActive(false);
}

// Writes speed only when it returns true. A false result makes OnUpdate clear the timer and hide
// the hint at once.
bool RetryHint::RestingSpeed(float& speed) const {
    GameControllerBase* gc = GameControllerBase::instance();
    if (!gc || gc->GetGameState() != GameState::gameplay || gc->GetGameResult() != GameResult::none ||
        gc->leavingScene())
        return false;
    StickmanPlayer* player = gc->stickmanPlayer();
    if (!player || player->playerState != StickmanPlayerState::alive || !player->IsPhysical()) return false;
    // Hanging from a rod or a rope is not a failed attempt.
    if (const auto* ragdoll = player->sceneObject().GetComponentInChildren<StickmanPhysicsController>(true);
        ragdoll && ragdoll->isGrabbing())
        return false;
    const eng::Transform* chest = player->GetRagdollLimb("spine0");
    const eng::RigidBody* body = chest ? chest->sceneObject().GetComponent<eng::RigidBody>() : nullptr;
    if (!body) return false;
    speed = body->velocity().Length();
    return true;
}

void RetryHint::OnUpdate() {
    float speed = 0.0f;
    if (!RestingSpeed(speed)) {
        restingFor_ = 0.0f;
        Show(false);
        return;
    }
    // Two thresholds keep the hint from flickering. Below restSpeed the time adds up; above
    // moveOnSpeed it is cleared. In between, it is cleared only while the hint is hidden, so a
    // small twitch does not remove a hint already shown. The timer uses scaled time, so slow
    // motion lengthens the wait.
    if (speed < restSpeed)
        restingFor_ += engine().time().deltaTime();
    else if (speed > moveOnSpeed || !showing_)
        restingFor_ = 0.0f;
    Show(restingFor_ >= restTime);
    if (!showing_) return;
    // Real time: the pulse keeps its beat in slow motion.
    pulsePhase_ = std::fmod(pulsePhase_ + engine().time().unscaledDeltaTime() * pulseRate, 1.0f);
    if (eng::SceneObject* button = restartButton.Get()) {
        // Phase 0 gives the normal size and phase 0.5 the peak, 1 + pulseScale: a pulseScale of
        // 0.1 swings between 1.0 and 1.1.
        const float grow = 1.0f + pulseScale * 0.5f * (1.0f - std::cos(pulsePhase_ * 2.0f * eng::kPi));
        button->transform().SetLocalScale({grow, grow, 1.0f});
    }
}

void RetryHint::Show(bool show) {
    // OnUpdate calls this each frame; without the early return the phase would be reset every time
    // and the button would not pulse.
    if (show == showing_) return;
    showing_ = show;
    pulsePhase_ = 0.0f;
    if (eng::SceneObject* line = hintRoot.Get()) line->SetActive(show);
    // The pulse can stop in mid-beat, so the button is put back to its normal size.
    if (!show)
        if (eng::SceneObject* button = restartButton.Get())
            button->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
}
