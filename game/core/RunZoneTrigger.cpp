/*
 * Follows the feet of the player's animated twin through a horizontal zone and turns the passage
 * into one aimed jump, taken in slow motion. The start event arms the zone, and OnUpdate then
 * steps `state` forward: the first foot inside starts the slow motion and the aim, and the zone
 * counts as left once every target has been in and none remains. Input moves the target angle,
 * DrawArrow smooths the current angle towards it, and SendJump reads that result.
 * SlowmotionEventController, given to the slow motion as its end condition, sends the jump when
 * the zone is left or the input asks for it.
 */
#include "game/core/RunZoneTrigger.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/player/InputManager.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <algorithm>
#include <cmath>
#include <string_view>

FLIPFALL_REGISTER_COMPONENT(RunJumpDirectionArrow);
FLIPFALL_REGISTER_COMPONENT(RunZoneTrigger);

namespace {

/// A limb of the player's animated twin, reached through the controller's player; null while any link
/// of that chain is missing.
eng::Transform* PlayerTwinLimb(std::string_view limbName) {
    GameControllerBase* gc = GameControllerBase::instance();
    StickmanPlayer* player = gc ? gc->stickmanPlayer() : nullptr;
    StickmanPhysicsAnimation* driver = player ? player->physicsAnimationController.Get() : nullptr;
    const StickmanAnimationController* twin = driver ? driver->animationController.Get() : nullptr;
    StickmanSkeletonLimb* limb =
        twin ? StickmanSkeletonUtils::GetSkeletonAnimationLimb(*twin, limbName) : nullptr;
    return limb ? limb->GetLimbTransform() : nullptr;
}

} // namespace

// --- RunJumpDirectionArrow -------------------------------------------------------------------------

void RunJumpDirectionArrow::ActivateArrow(bool activate) {
    if (eng::Transform* arrow = arrowObject.Get()) arrow->sceneObject().SetActive(activate);
}

void RunJumpDirectionArrow::SetArrowPosition(eng::Vec3 position) {
    if (eng::Transform* arrow = arrowObject.Get()) arrow->SetPosition(position);
}

void RunJumpDirectionArrow::SetArrowDirection(eng::Vec3 direction) {
    // The rotation is measured from the +x axis, so the arrow object must point right when
    // unrotated. JumpDirection uses the same zero.
    if (eng::Transform* arrow = arrowObject.Get())
        arrow->SetRotation(eng::Rotation::FromToRotation({1.0f, 0.0f}, direction.xy()));
}

// --- RunZoneTrigger --------------------------------------------------------------------------------

void RunZoneTrigger::Describe(eng::TypeBuilder<RunZoneTrigger>& t) {
    t.Field("state", &RunZoneTrigger::state)
        .Field("zoneStart", &RunZoneTrigger::zoneStart)
        .Field("zoneEnd", &RunZoneTrigger::zoneEnd)
        .Field("detectionTargets", &RunZoneTrigger::detectionTargets)
        .Field("forcedSlowmotionStop", &RunZoneTrigger::forcedSlowmotionStop)
        .Field("runJumpDirectionArrow", &RunZoneTrigger::runJumpDirectionArrow)
        .Field("minAngle", &RunZoneTrigger::minAngle)
        .Field("maxAngle", &RunZoneTrigger::maxAngle)
        .Field("angleChangeSpeed", &RunZoneTrigger::angleChangeSpeed)
        .Field("directionAngleSmoothTime", &RunZoneTrigger::directionAngleSmoothTime)
        .Field("targetDirectionAngle", &RunZoneTrigger::targetDirectionAngle)
        .Field("currentDirectionAngle", &RunZoneTrigger::currentDirectionAngle)
        .Field("directionAngleSmoothDamp", &RunZoneTrigger::directionAngleSmoothDamp)
        .Operation("LevelReset", &RunZoneTrigger::LevelReset)
        .Operation("GetJumpDirectionRotation", &RunZoneTrigger::GetJumpDirectionRotation)
        .Operation("GetJumpInput", &RunZoneTrigger::GetJumpInput)
        .Operation("OnJumpDirectionChoose", &RunZoneTrigger::OnJumpDirectionChoose);
}

void RunZoneTrigger::OnCreate() {
    Initialize();
}

void RunZoneTrigger::Initialize() {
    GameEvents::RegisterEvent(GameEvent::on_start_motion,
                              GameAction::Bind<RunZoneTrigger>(this, &RunZoneTrigger::OnStartMotion));
    LevelReset();
}

void RunZoneTrigger::OnDestroy() {
    // Only a slow motion that this zone began and has not yet ended is stopped. After the jump the
    // flag is clear, so one started since by other code keeps running.
    if (!ownsSlowmotion_) return;
    ownsSlowmotion_ = false;
    if (SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist()) slowmotion->StopSlowmotion();
}

void RunZoneTrigger::OnStart() {
    // A scene may build the player after the zone; then the feet are only there by now.
    const bool anyFoot = std::any_of(detectionTargets.begin(), detectionTargets.end(),
                                     [](const eng::Ref<eng::Transform>& t) { return bool(t); });
    // One foot found is enough to keep the targets; the search is repeated only when none of them
    // resolves.
    if (!anyFoot) LevelReset();
}

void RunZoneTrigger::LevelReset() {
    eng::Transform* rightFoot = PlayerTwinLimb("rleg3");
    eng::Transform* leftFoot = PlayerTwinLimb("lleg3");
    // Without a player twin the targets set in data stay.
    if (rightFoot || leftFoot)
        detectionTargets = {eng::Ref<eng::Transform>(rightFoot), eng::Ref<eng::Transform>(leftFoot)};
    // Sized after the targets are settled, because OnUpdate pairs the two lists by index. Every
    // mark is cleared as well, so each foot must enter again.
    detectedTargets.assign(detectionTargets.size(), false);
    // `state` is not touched here: a zone already left stays idle until OnStartMotion arms it.
    forcedSlowmotionStop = false;
}

void RunZoneTrigger::OnStartMotion() {
    state = RunZoneState::motion_started;
}

void RunZoneTrigger::GetJumpDirectionRotation(int direction) {
    const float dt = engine().time().deltaTime();
    // A positive `direction` lowers the angle and a negative one raises it. At a speed of 100 and
    // a frame of 0.02 s, one call moves the target by 2 before clamping. `minAngle` must not
    // exceed `maxAngle`, which std::clamp requires.
    targetDirectionAngle =
        std::clamp(targetDirectionAngle - float(direction) * angleChangeSpeed * dt, minAngle, maxAngle);
}

void RunZoneTrigger::GetJumpInput() {
    // Only a request: the jump is sent when the slow motion next evaluates
    // SlowmotionEventController.
    forcedSlowmotionStop = true;
}

void RunZoneTrigger::OnJumpDirectionChoose(float progress) {
    (void)progress; // the direction comes from this zone's own aim
    forcedSlowmotionStop = true;
}

bool RunZoneTrigger::IsInsideZone(const eng::Transform& target) const {
    const eng::Transform* start = zoneStart.Get();
    const eng::Transform* end = zoneEnd.Get();
    // With either end missing nothing counts as inside, so the zone is never entered.
    if (!start || !end) return false;
    const float x = target.position().x;
    const float a = start->position().x;
    const float b = end->position().x;
    // Only x matters, at any height, and the ends may stand in either order. With ends at 10 and
    // 4, a foot at 7 is inside and one at exactly 10 is not.
    return x > std::min(a, b) && x < std::max(a, b);
}

int RunZoneTrigger::GetDetectedTargets() const {
    // Counts the feet inside at this moment, unlike `detectedTargets`, which remembers those that
    // have been inside.
    int inside = 0;
    for (const eng::Ref<eng::Transform>& target : detectionTargets)
        if (const eng::Transform* t = target.Get(); t && IsInsideZone(*t)) ++inside;
    return inside;
}

bool RunZoneTrigger::IsAllTargetsDetected() const {
    // True for an empty list, but OnUpdate asks only after at least one target was found inside.
    return std::all_of(detectedTargets.begin(), detectedTargets.end(),
                       [](bool detected) { return detected; });
}

void RunZoneTrigger::OnUpdate() {
    switch (state) {
    case RunZoneState::none:
    case RunZoneState::zone_left:
        return;
    case RunZoneState::motion_started:
        if (GetDetectedTargets() >= 1) {
            state = RunZoneState::zone_entered;
            directionAngleSmoothDamp = 0.0f;
            // Both angles start equal, with the smoothing velocity at 0, so the arrow does not
            // swing in from the aim of an earlier run.
            targetDirectionAngle = currentDirectionAngle = kStartDirectionAngle;
            // The condition holds a plain pointer only, so it owns nothing to free: GCC 12 destroys the
            // braced awaitable of the slow motion's wait twice, which a condition owning heap storage
            // does not survive. The zone ends its own slow motion when it goes (OnDestroy), so the
            // pointer never outlives it.
            RunZoneTrigger* zone = this;
            SlowmotionManager::instance()->CreateSlowmotion(
                SlowmotionParams(kSlowmotionTimeScale, kSlowmotionInDuration, 0.0f, kSlowmotionOutDuration,
                                 [zone] { return zone->SlowmotionEventController(); }));
            // From here until SlowmotionEventController ends it, OnDestroy has to stop the slow
            // motion, whose condition calls back into this zone.
            ownsSlowmotion_ = true;
        }
        return;
    case RunZoneState::zone_entered: {
        // The shorter length keeps the index valid in both lists should the targets have changed
        // since LevelReset.
        const size_t count = std::min(detectionTargets.size(), detectedTargets.size());
        // A mark stays once set, so the feet need not be inside together: if the right foot has
        // already left when the left one enters, both still count.
        for (size_t i = 0; i < count; ++i)
            if (const eng::Transform* t = detectionTargets[i].Get();
                !detectedTargets[i] && t && IsInsideZone(*t))
                detectedTargets[i] = true;
        // The test for an empty zone waits for this state. Otherwise the first foot stepping out
        // before the second steps in would end the aim early.
        if (IsAllTargetsDetected()) state = RunZoneState::zone_all_detected;
        DrawArrow();
        return;
    }
    case RunZoneState::zone_all_detected:
        // SlowmotionEventController sees this state and sends the jump. The arrow is still drawn
        // this frame; from the next one OnUpdate returns early and the aim stays fixed.
        if (GetDetectedTargets() == 0) state = RunZoneState::zone_left;
        DrawArrow();
        return;
    }
}

eng::Vec2 RunZoneTrigger::JumpDirection() const {
    // Angle 0 is straight right. The arrow and the jump both take their direction from here, so
    // they agree.
    return eng::Rotate(eng::Vec2{1.0f, 0.0f}, currentDirectionAngle);
}

void RunZoneTrigger::DrawArrow() {
    const float dt = engine().time().deltaTime();
    // Multiplying by `dt` makes the smoothing time a number of frames: 5 at 0.02 s per frame is
    // 0.1 s. This step comes before the arrow check because SendJump needs the angle even in a
    // zone without an arrow.
    currentDirectionAngle = eng::SmoothDamp(currentDirectionAngle, targetDirectionAngle, directionAngleSmoothDamp,
                                       directionAngleSmoothTime * dt, dt);
    RunJumpDirectionArrow* arrow = runJumpDirectionArrow.Get();
    if (!arrow) return;
    arrow->ActivateArrow(true);
    // Without the chest limb the arrow stays where it was but still turns with the aim.
    if (const eng::Transform* chest = PlayerTwinLimb("spine0")) {
        const eng::Vec3 p = chest->position();
        arrow->SetArrowPosition({p.x, p.y, 0.0f});
    }
    const eng::Vec2 direction = JumpDirection();
    arrow->SetArrowDirection({direction.x, direction.y, 0.0f});
}

bool RunZoneTrigger::SlowmotionEventController() {
    if (state != RunZoneState::zone_left && !forcedSlowmotionStop) return false;
    // Returning true ends the slow motion, so the zone gives up ownership and OnDestroy will not
    // stop it again.
    ownsSlowmotion_ = false;
    if (RunJumpDirectionArrow* arrow = runJumpDirectionArrow.Get()) arrow->ActivateArrow(false);
    SendJump();
    // Needed when the input ends the aim while feet are still inside: in either of the entered
    // states DrawArrow would switch the arrow on again next frame.
    state = RunZoneState::zone_left;
    return true;
}

void RunZoneTrigger::SendJump() const {
    JumpEventParams params;
    // Uses the smoothed angle, not the target angle, so a jump requested while the arrow is still
    // turning goes where the arrow points.
    params.jumpDirection = JumpDirection();
    params.jumpForce = kRunJumpForce;
    InputManager::instance()->TriggerRunJumpInputEvent(params);
}

