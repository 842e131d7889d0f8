/*
 * Runs the player's figure, which is an animated twin before the take-off and a physical ragdoll
 * during the flight, both reached through one driver component. Input events arrive through
 * subscriptions made in OnCreate: they start the motion, then hand the camera from the twin to the
 * ragdoll at the jump. Ability and skill shares are refreshed when the motion starts and scale the
 * jump force, torque, health and damage. Limb damage events end in SetHealth, which updates the
 * health bar and starts the death sequence once. ResetPlayer puts the twin back in front and makes
 * the ragdoll passive.
 */
#include "game/player/StickmanPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "game/combat/PlayerWeaponSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/core/MMath.h"
#include "game/core/RunZoneTrigger.h"
#include "engine/render/TextRenderer.h"
#include "game/core/GameData.h"
#include "game/effects/EffectsManager.h"
#include "game/effects/FloatingInGameNotification.h"
#include "game/level/JumpDirectionArrow.h"
#include "game/outfit/EquipmentPlayerHolder.h"
#include "game/outfit/OutfitCanvasManager.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/progress/SkillsMenu.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanSkeletonUtils.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

FLIPFALL_REGISTER_COMPONENT(StickmanPlayer);

void StickmanPlayer::Describe(eng::TypeBuilder<StickmanPlayer>& t) {
    using P = StickmanPlayer;
    // SetHealth divides by maxHealth for the health bar, so that field is bound to positive
    // values.
    t.Field("motionStartType", &P::motionStartType)
        .Field("physicsAnimationController", &P::physicsAnimationController)
        .Field("equipmentHolder", &P::equipmentHolder)
        .Field("playerWeaponSystem", &P::playerWeaponSystem)
        .Field("playerCamera", &P::playerCamera)
        .Field("airTorqueForce", &P::airTorqueForce)
        .Field("groundTorqueForce", &P::groundTorqueForce)
        .Field("jumpForce", &P::jumpForce)
        .Field("defaultJumpFromPositionForce", &P::defaultJumpFromPositionForce)
        .Field("minMaxRunAnimationSpeed", &P::minMaxRunAnimationSpeed)
        .Field("maxHealth", &P::maxHealth, eng::FieldBound::positive)
        .Field("maxCollisionDamageReducted", &P::maxCollisionDamageReducted)
        .Field("maxBulletDamageReducted", &P::maxBulletDamageReducted)
        .Field("playerWeaponUseDelay", &P::playerWeaponUseDelay)
        .Field("playerWeaponSlowmotionTime", &P::playerWeaponSlowmotionTime)
        .Field("chanceToSplitLimbs", &P::chanceToSplitLimbs)
        .Field("splitLimbsPercent", &P::splitLimbsPercent)
        .Field("screamDelay", &P::screamDelay)
        .Field("impactSoundDelay", &P::impactSoundDelay)
        .Operation("ApplyPhysicsTorque", &P::ApplyPhysicsTorque)
        .Operation("ActivateStunt", &P::ActivateStunt)
        .Operation("JumpCallback", &P::JumpCallback)
        .Operation("ResetPlayer", &P::ResetPlayer)
        .Operation("GetJumpInput", &P::GetJumpInput)
        .Operation("HandleOutfitProperties", &P::HandleOutfitProperties);
}

// ---------------------------------------------------------------------------------------------
// Parts of the figure

StickmanPhysicsController* StickmanPlayer::Ragdoll() const {
    // The driver owns the way to both figures: without a driver this is null, and callers leave
    // out the ragdoll's part of their work.
    const StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    return driver ? driver->physicsController.Get() : nullptr;
}

StickmanAnimationController* StickmanPlayer::Twin() const {
    const StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    return driver ? driver->animationController.Get() : nullptr;
}

CameraFollow* StickmanPlayer::Camera() const {
    // A camera assigned to this player wins over the shared instance.
    if (CameraFollow* camera = playerCamera.Get()) return camera;
    return CameraFollow::instance.Get();
}

eng::Transform* StickmanPlayer::GetRagdollLimb(std::string_view name) const {
    const StickmanPhysicsController* ragdoll = Ragdoll();
    // Null covers both a missing ragdoll and a limb name it does not have, so callers need a
    // single check.
    StickmanSkeletonLimb* limb =
        ragdoll ? StickmanSkeletonUtils::GetSkeletonLimb(ragdoll->GetSkeletonLimbs(), name) : nullptr;
    return limb ? limb->GetLimbTransform() : nullptr;
}

eng::Transform* StickmanPlayer::GetTwinLimb(std::string_view name) const {
    const StickmanAnimationController* twin = Twin();
    StickmanSkeletonLimb* limb =
        twin ? StickmanSkeletonUtils::GetSkeletonLimb(twin->GetSkeletonLimbs(), name) : nullptr;
    return limb ? limb->GetLimbTransform() : nullptr;
}

bool StickmanPlayer::IsPhysical() const {
    const StickmanPhysicsController* ragdoll = Ragdoll();
    if (!ragdoll || !ragdoll->sceneObject().activeInHierarchy()) return false;
    // The first limb with a body answers for the whole ragdoll, since this class switches the
    // kinematic flag for all of it at once. A ragdoll without bodies counts as not physical.
    for (const eng::Ref<StickmanPhysicsLimb>& limb : ragdoll->physicsLimbs)
        if (limb && limb->rb) return !limb->rb->isKinematic;
    return false;
}

void StickmanPlayer::FollowLimb(eng::Transform* limb) const {
    if (CameraFollow* camera = Camera()) camera->SetCameraTarget(limb);
}

void StickmanPlayer::ReleaseGrabsAndEnableGrabbing() {
    // Part of both take-offs, OnRunJumpInput and JumpCallback. Auto grab has to be set here as
    // well as at the motion's start, so that it is on for the flight whatever the driver did with
    // it in between.
    if (StickmanPhysicsController* ragdoll = Ragdoll()) ragdoll->Ungrab(true);
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get()) driver->useAutoGrab = true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void StickmanPlayer::OnCreate() {
    GameEvents::RegisterEvent(GameEvent::on_start_motion,
                              GameAction::Bind(this, &StickmanPlayer::OnStartMotion));

    StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    StickmanPhysicsController* ragdoll = Ragdoll();
    // The ragdoll is hidden and kinematic until the take-off: the twin is what the player sees,
    // and a kinematic body is not moved by gravity or forces. IsPhysical reports false meanwhile.
    if (ragdoll) ragdoll->ShowAllGraphics(false);
    if (driver) driver->Initialize();
    if (ragdoll) {
        ragdoll->SetKinematic(true);
        ragdoll->SetInterpolation(eng::RigidBodyInterpolation::None);
    }

    // The input and limb subscriptions made from here on are taken back in OnDestroy with the same
    // object and method pairs, so a change to one of them has to be made in both places.
    if (InputManager* input = InputManager::instance()) {
        input->OnJumpInputEvent.Add(InputCallback<JumpEventParams>::Bind(this, &StickmanPlayer::OnJumpInput));
        input->OnRunStartInputEvent.Add(
            InputCallback<RunStartEventParams>::Bind(this, &StickmanPlayer::OnRunStartInput));
        input->OnRunJumpInputEvent.Add(
            InputCallback<JumpEventParams>::Bind(this, &StickmanPlayer::OnRunJumpInput));
    }
    if (ragdoll) {
        ragdoll->OnLimbCollisionDamage.Add(decltype(ragdoll->OnLimbCollisionDamage)::Entry::Bind(
            this, &StickmanPlayer::OnLimbCollisionDamage));
        ragdoll->OnLimbBulletDamage.Add(
            decltype(ragdoll->OnLimbBulletDamage)::Entry::Bind(this, &StickmanPlayer::OnLimbBulletDamage));
        ragdoll->OnLimbOtherDamage.Add(
            decltype(ragdoll->OnLimbOtherDamage)::Entry::Bind(this, &StickmanPlayer::OnLimbOtherDamage));
    }
}

void StickmanPlayer::OnDestroy() {
    // The shared instance is cleared only while it still points here, so destroying an old player
    // does not drop a newer one that has taken its place.
    if (instance.Raw() == this) instance.Reset();
    if (InputManager* input = InputManager::InstanceIfExist()) {
        // No handle was kept in OnCreate; binding the same object and method again is what
        // identifies the entry to remove.
        input->OnJumpInputEvent.Remove(
            InputCallback<JumpEventParams>::Bind(this, &StickmanPlayer::OnJumpInput));
        input->OnRunStartInputEvent.Remove(
            InputCallback<RunStartEventParams>::Bind(this, &StickmanPlayer::OnRunStartInput));
        input->OnRunJumpInputEvent.Remove(
            InputCallback<JumpEventParams>::Bind(this, &StickmanPlayer::OnRunJumpInput));
    }
    if (StickmanPhysicsController* ragdoll = Ragdoll()) {
        ragdoll->OnLimbCollisionDamage.Remove(decltype(ragdoll->OnLimbCollisionDamage)::Entry::Bind(
            this, &StickmanPlayer::OnLimbCollisionDamage));
        ragdoll->OnLimbBulletDamage.Remove(
            decltype(ragdoll->OnLimbBulletDamage)::Entry::Bind(this, &StickmanPlayer::OnLimbBulletDamage));
        ragdoll->OnLimbOtherDamage.Remove(
            decltype(ragdoll->OnLimbOtherDamage)::Entry::Bind(this, &StickmanPlayer::OnLimbOtherDamage));
    }
}

void StickmanPlayer::Initialize() {
    // A holder assigned beforehand is kept; otherwise the one on this object is used. This comes
    // before DressTwin, which does its dressing through the holder.
    if (!equipmentHolder) equipmentHolder = sceneObject().GetComponent<EquipmentPlayerHolder>();
    DressTwin();
    // Full health without the ability share, which is not known to be loaded yet; ApplyAbilities
    // sets the health again when the motion of the first life starts.
    SetHealth(maxHealth);
    FollowLimb(GetTwinLimb("spine0"));
    jumpDirectionArrow = engine().FindComponent<JumpDirectionArrow>(true);
    runJumpDirectionArrow = engine().FindComponent<RunJumpDirectionArrow>(true);
}

void StickmanPlayer::OnUpdate() {
    const eng::Input& input = eng::Input::Of(engine());
    // The branches exclude each other, so A wins when both keys are held. Torque is applied anew
    // on each update while the key stays down.
    if (input.GetKey("A"))
        ApplyPhysicsTorque(-1.0f);
    else if (input.GetKey("D"))
        ApplyPhysicsTorque(1.0f);
}

void StickmanPlayer::OnLateUpdate() {
    if (PlayerWeaponSystem* weapon = playerWeaponSystem.Get(); weapon && weapon->isActivatedWeapon)
        weapon->UpdateWeapon();
}

// ---------------------------------------------------------------------------------------------
// Moves

void StickmanPlayer::ApplyAbilities() {
    // Without an abilities screen (or a stored value) every ability counts as its first level, 1: a
    // missing screen must not leave the player with no health and undivided damage.
    std::map<std::string, float> values;
    // The canvas manager's abilities screen is preferred, and the search through the engine is the
    // fallback when the manager or its reference is missing.
    const CanvasManager* canvases = CanvasManager::instance.Get();
    const AbilitiesCanvas* abilities = canvases ? canvases->abilitiesCanvas.Get() : nullptr;
    if (!abilities) abilities = engine().FindComponent<AbilitiesCanvas>(true);
    if (abilities) values = abilities->GetUsedValues();
    auto value = [&values](const char* key) {
        const auto found = values.find(key);
        return found != values.end() ? found->second : 1.0f;
    };
    // These are multipliers, so 1 changes nothing. Protection is used as a divisor by the damage
    // methods: 2 halves the damage, and the value must not be 0.
    abilityHealthPercent = value("health");
    abilityJumpForcePercent = value("jump_force");
    abilityProtectionPercent = value("protection");
    abilityRotationForcePercent = value("rotation_speed");
    skillJumpForcePercent = SkillsMenu::JumpForceValue();
    skillRotateForcePercent = SkillsMenu::RotateForceValue();
    const GameControllerBase* gc = GameControllerBase::instance();
    // With a maxHealth of 100 and a share of 1.5 the first life starts at 150. On later lives the
    // current health is left alone here.
    if (gc && gc->IsFirstLife()) SetHealth(maxHealth * abilityHealthPercent);
}

void StickmanPlayer::OnStartMotion() {
    // Both ways to start, OnRunStartInput and OnJumpInput, trigger the event that leads here, so
    // upgrades bought since the last attempt are picked up before the flight.
    ApplyAbilities();
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get()) driver->useAutoGrab = true;
}

void StickmanPlayer::OnRunStartInput(RunStartEventParams params) {
    // Kept for the end of the run, where OnRunJumpInput multiplies the jump force by it: a weakly
    // charged run gives a weak jump.
    runInputSpeed = params.runForce;
    const eng::Vec2 speeds = minMaxRunAnimationSpeed;
    // Maps the force onto the animation's speed range: for a range of 1 to 3, a force of 0.25
    // gives 1 + 0.25 * 2 = 1.5. The clamp holds the animation inside the range, while the stored
    // run force stays as it came.
    if (StickmanAnimationController* twin = Twin())
        twin->SetRunSpeed(speeds.x + std::clamp(params.runForce, 0.0f, 1.0f) * (speeds.y - speeds.x));
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    if (CameraFollow* camera = Camera()) camera->OnStartRunning();
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get()) driver->StartRun(params);
}

void StickmanPlayer::OnRunJumpInput(JumpEventParams params) {
    // From here the ragdoll does the flying, so the camera has to leave the twin's spine0 for the
    // ragdoll's.
    FollowLimb(GetRagdollLimb("spine0"));
    // The four factors multiply: a jump force of 10 after a run of 0.5, with shares of 1.2 and 1,
    // gives 6. A run force of 0 leaves no jump force at all.
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get())
        driver->RunJump(JumpEventParams{params.jumpDirection,
                                        params.jumpForce * runInputSpeed * abilityJumpForcePercent *
                                            skillJumpForcePercent});
    ReleaseGrabsAndEnableGrabbing();
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
}

void StickmanPlayer::OnJumpInput(JumpEventParams params) {
    // OnStartMotion listens to this event and refreshes the shares used in the force below, so the
    // event has to come first.
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    // The button's charge (params.jumpForce) is not used: a jump from position always has one force.
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get())
        driver->JumpFromPosition(params.jumpDirection,
                                 abilityJumpForcePercent * skillJumpForcePercent * defaultJumpFromPositionForce);
    if (CameraFollow* camera = Camera()) camera->OnStartRunning();
}

void StickmanPlayer::JumpCallback() {
    // Completes a jump from position, which OnJumpInput only begins: the camera stays on the twin
    // until this call moves it to the ragdoll. Grabs are released after the driver has handled its
    // own callback, and the gameplay event goes out last, when the figure is ready for the flight.
    FollowLimb(GetRagdollLimb("spine0"));
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get()) driver->JumpCallback();
    ReleaseGrabsAndEnableGrabbing();
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
}

void StickmanPlayer::GetJumpInput() {
    const CameraFollow* follow = Camera();
    const eng::Camera* camera = follow ? follow->cam.Get() : nullptr;
    // The follow component may have no camera assigned; the one on its own object then serves.
    if (!camera && follow) camera = follow->sceneObject().GetComponent<eng::Camera>();
    const eng::Transform* spine0 = GetTwinLimb("spine0");
    eng::Vec2 direction;
    // Aims from the twin's spine0 to the pointer: from (1, 1) to (4, 5) the offset (3, 4) has
    // length 5 and becomes (0.6, 0.8). Without a camera or limb the direction keeps its initial
    // value and the event is still sent.
    if (camera && spine0) {
        const eng::Vec2 pointer = camera->ScreenToWorldPoint(eng::Input::Of(engine()).pointerPosition());
        direction = (pointer - spine0->position().xy()).Normalized();
    }
    // The event returns to OnJumpInput through the subscription made in OnCreate, so a jump asked
    // for here takes the same path as one from the input controls.
    if (InputManager* input = InputManager::instance())
        input->TriggerJumpInputEvent(JumpEventParams{direction, defaultJumpFromPositionForce});
}

void StickmanPlayer::RunJumpInput(RunStartEventParams params) {
    // Raises the run start event, not the run jump event; it comes back to OnRunStartInput.
    if (InputManager* input = InputManager::instance()) input->TriggerRunStartInputEvent(params);
}

void StickmanPlayer::ActivateStunt(const std::string& stuntName) {
    StickmanAnimationController* twin = Twin();
    const StickmanPhysicsController* ragdoll = Ragdoll();
    // Stunts are for the flight: before the take-off the twin runs or stands in plain view, and a
    // figure lying where it landed has nothing to perform them with.
    if (stuntName.empty() || !twin || !ragdoll || !IsPhysical() || ragdoll->GetGroundedLimbsCount() > 0) return;
    twin->PlayStuntAnimation(stuntName);
    // Recorded in the order performed, repeats included, for WriteReport. Refused stunts do not
    // get this far.
    startedStunts_.push_back(stuntName);
    ShowStuntName(stuntName);
}

void StickmanPlayer::ShowStuntName(const std::string& stuntName) {
    EffectsManager* effects = EffectsManager::instance();
    eng::Transform* spine0 = GetRagdollLimb("spine0");
    // A limb can be found only when there is a ragdoll, so this check also covers the dereference
    // of Ragdoll() below.
    if (!effects || !spine0) return;
    // A trailing notification falls behind a target at speed v by v / its follow rate: aimed that far
    // ahead of the flying figure, the name keeps over it.
    const StickmanPhysicsLimb* hips = StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*Ragdoll(), "spine0");
    const eng::Vec2 velocity = hips && hips->rb ? hips->rb->velocity() : eng::Vec2{};
    const eng::Vec3 above{0.0f, kStuntNameHeight, 0.0f};
    // At a velocity of (10, 0) and a follow rate of 5, for example, the aim lies 2 units ahead of
    // the figure. The velocity is sampled once, so the lead does not adapt when the figure later
    // changes speed.
    const eng::Vec3 aim = above + eng::Vec3{velocity / FloatingInGameNotification::kFollowRate};
    FloatingInGameNotification* notification = effects->SummonFloatingIcon(
        kStuntNameIcon, spine0, spine0->position() + above, aim, TargetRelativeOffset::world);
    if (!notification) return;
    const StuntInfo* stunt = GameData::GetStunt(stuntName);
    std::vector<eng::TextRenderer*> labels;
    notification->sceneObject().GetComponentsInChildren(labels, true);
    // Shows the stunt's display name, and falls back to the internal name when the stunt is
    // unknown or its display name is empty. Each label under the notification gets the same text.
    for (eng::TextRenderer* label : labels)
        label->text = stunt && !stunt->userStuntName.empty() ? stunt->userStuntName : stuntName;
}

void StickmanPlayer::ApplyPhysicsTorque(float direction) {
    StickmanPhysicsController* ragdoll = Ragdoll();
    if (!ragdoll) return;
    // Hanging from a grab the body swings about the hands, so the same input turns it the other way.
    const float sense = ragdoll->isGrabbing() ? -1.0f : 1.0f;
    // For A the direction is -1, so with a skill share of 1 the turn is +1 in free flight and -1
    // while grabbing. The air and ground torques are both scaled by it and passed together,
    // leaving the choice between them to the ragdoll.
    const float turn = sense * skillRotateForcePercent * -direction;
    ragdoll->ApplyTorque(turn * airTorqueForce, turn * groundTorqueForce);
}

void StickmanPlayer::DressTwin() {
    const CanvasManager* canvases = CanvasManager::instance.Get();
    // Runs from Initialize and again from each ResetPlayer, so the outfit manager's Initialize has
    // to bear repeated calls. It comes before the holder dresses the twin.
    if (OutfitCanvasManager* outfits = canvases ? canvases->outfitCanvasManager.Get() : nullptr) outfits->Initialize();
    if (EquipmentPlayerHolder* holder = equipmentHolder.Get()) holder->EquipAnimationController();
}

void StickmanPlayer::ResetPlayer() {
    // Returns the figure to its state before the take-off, the reverse of what the jump did:
    // ragdoll hidden, twin shown, camera on the twin. Health, playerState and the recorded stunts
    // are not changed here.
    if (EquipmentPlayerHolder* holder = equipmentHolder.Get()) holder->LevelReset();
    StickmanPhysicsController* ragdoll = Ragdoll();
    if (ragdoll) ragdoll->ShowAllGraphics(false);
    if (StickmanAnimationController* twin = Twin()) twin->ShowAllGraphics(true);
    if (StickmanPhysicsAnimation* driver = physicsAnimationController.Get()) {
        driver->LevelReset();
        // Set after the driver's own reset, so that its value holds whatever that reset does.
        // Grabbing stays off until OnStartMotion or a take-off turns it on.
        driver->useAutoGrab = false;
    }
    if (ragdoll) {
        // Follows the driver's reset for the same reason: the ragdoll must end up kinematic, or
        // the hidden body would fall while the twin waits for input.
        ragdoll->SetKinematic(true);
        ragdoll->SetInterpolation(eng::RigidBodyInterpolation::None);
        std::vector<eng::Collider*> colliders;
        // The hidden ragdoll must not touch or block anything while the twin is shown. The
        // colliders have to be enabled again before the ragdoll can collide in the next flight.
        for (const eng::Ref<StickmanPhysicsLimb>& limb : ragdoll->physicsLimbs) {
            if (!limb) continue;
            colliders.clear();
            limb->sceneObject().GetComponents(colliders);
            for (eng::Collider* collider : colliders)
                collider->SetEnabled(false);
        }
    }
    if (PlayerWeaponSystem* weapon = playerWeaponSystem.Get()) weapon->ResetTransformGroup();
    FollowLimb(GetTwinLimb("spine0"));
    DressTwin();
}

// ---------------------------------------------------------------------------------------------
// Health and damage

void StickmanPlayer::SetHealth(float value) {
    // Stored as given, without clamping: a hit of 8 at a health of 5 leaves -3.
    _health = value;
    // The state changes before DeathSequence is called, so damage that arrives during or after it
    // cannot start a second death.
    if (_health <= 0.0f && playerState == StickmanPlayerState::alive) {
        playerState = StickmanPlayerState::dead;
        DeathSequence();
    }
    const CanvasManager* canvases = CanvasManager::instance.Get();
    if (InGameCanvasController* hud = canvases ? canvases->inGameCanvasController.Get() : nullptr)
        hud->SetHealthBarValue(_health / maxHealth);
}

int StickmanPlayer::RoundHalfToEven(float value) { return MMath::RoundHalfToEven(value); }

void StickmanPlayer::DeathSequence() {
    // The limbs are split before the game controller hears of the death, so its reaction already
    // finds the body in pieces where the chance allowed it.
    if (StickmanPhysicsController* ragdoll = Ragdoll())
        ragdoll->SplitLimbs(chanceToSplitLimbs, splitLimbsPercent, eng::Random::Global());
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->OnPlayerDeath();
}

static bool InGameplay() {
    // The damage handlers ask this first: contacts before the flight or after its end cost
    // nothing. Without a game controller it is false, so no damage is taken.
    const GameControllerBase* gc = GameControllerBase::instance();
    return gc && gc->GetGameState() == GameState::gameplay;
}

void StickmanPlayer::OnLimbCollisionDamage(const CollisionDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb; // the limb's own damage modificator does not apply to the player
    if (!InGameplay()) return;
    const StickmanPhysicsController* ragdoll = Ragdoll();
    // Without a ragdoll the threshold is 0, and any positive damage counts.
    const float threshold = ragdoll ? ragdoll->collisionDamageParameters.minCollisionDamageThreshold : 0.0f;
    const float p = std::clamp(collisionDamageOutfitProtectionPercent, 0.0f, 1.0f);
    // The last factor slides from 1 without outfit protection to maxCollisionDamageReducted at
    // full protection: with a maximum of 0.4 and p = 0.5 it is 1 - 0.6 * 0.5 = 0.7. That field is
    // therefore the share of damage that remains, not the share removed.
    const float damage = PhysicsUtils::GetDamageByCollision(args.collision) * damageNormalizer *
                         (1.0f / abilityProtectionPercent) * collisionDamageModifier *
                         (1.0f + (maxCollisionDamageReducted - 1.0f) * p);
    // The damage already contains damageNormalizer, so each threshold is multiplied by it too;
    // otherwise changing the normalizer would shift which hits count. The sound has its own share
    // of the threshold, apart from the one for losing health.
    if (damage > threshold * kImpactSoundShare * damageNormalizer) PlayImpactSound();
    // A hit at or below the threshold costs no health at all; one above it costs its full damage,
    // not just the excess.
    if (damage > threshold * damageNormalizer) {
        SetHealth(_health - damage);
        PlayScream();
        PlayImpactSound();
    }
    eng::Random& random = eng::Random::Global();
    // The strength test comes first, so the random draw is made only for hits hard enough to crack
    // a bone.
    if (damage > threshold * kBoneCrackShare * damageNormalizer && random.Range(0, 10) > 7)
        if (EffectsManager* fx = EffectsManager::instance())
            fx->PlaySoundOnce("bone-crack", SoundPlaySettings{kBoneCrackVolume, random.Range(0.6f, 1.0f)});
    // Dust does not depend on the damage: a contact during gameplay that is too soft to hurt
    // raises it as well.
    SummonDust(args.collision);
}

void StickmanPlayer::OnLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb;
    if (!InGameplay()) return;
    const float p = std::clamp(bulletDamageOutfitProtectionPercent, 0.0f, 1.0f);
    // Same shape as the collision formula but with the bullet protection values and no threshold,
    // so even a weak bullet costs health. With damage 20, protection 2, the other multipliers at 1
    // and no outfit protection, 10 is taken.
    SetHealth(_health - args.damage * damageNormalizer * (1.0f / abilityProtectionPercent) *
                            bulletDamageModifier * (1.0f + (maxBulletDamageReducted - 1.0f) * p));
    PlayScream();
}

void StickmanPlayer::OnLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb;
    if (!InGameplay()) return;
    // Saw and explosion damage is divided by the ability protection alone; outfit protection and
    // the normalizer play no part. A saw damage of 30 at a protection of 1.5 takes 20.
    if (const CircularSawCollisionArgs* saw = args.Get<CircularSawCollisionArgs>()) {
        SetHealth(_health - saw->damage / abilityProtectionPercent);
        SummonDust(saw->collision);
    } else if (const ExplosionDamageArgs* explosion = args.Get<ExplosionDamageArgs>()) {
        SetHealth(_health - explosion->damage / abilityProtectionPercent);
    }
    // Outside the branches, so a kind of damage that matches neither still makes the player scream
    // without costing health.
    PlayScream();
}

void StickmanPlayer::SummonDust(const eng::Collision& collision) {
    if (EffectsManager* fx = EffectsManager::instance()) fx->SummonContactDust(collision);
}

void StickmanPlayer::PlayScream() {
    // Screams and impacts keep separate times and delays, so one does not silence the other.
    PlayRateLimited(lastScreamTime, screamDelay, &EffectsManager::GetPlayerRandomScreamSoundName, 0.6f, 0.9f);
}

void StickmanPlayer::PlayImpactSound() {
    PlayRateLimited(lastImpactSoundTime, impactSoundDelay, &EffectsManager::GetPlayerRandomImpactSoundName,
                    0.8f, 1.0f);
}

void StickmanPlayer::PlayRateLimited(float& lastTime, float delay,
                                     std::string (EffectsManager::*pickName)() const, float minPitch,
                                     float maxPitch) {
    const float now = float(engine().time().time());
    // The delay must be exceeded, not just reached: after a sound at 2.0 with a delay of 0.5, a
    // call at 2.5 is dropped and one at 2.6 plays.
    if (!(now > lastTime + delay)) return;
    EffectsManager* fx = EffectsManager::instance();
    if (!fx) return;
    eng::Random& random = eng::Random::Global();
    // The caller passes the method that picks a sound name, which lets screams and impacts share
    // this limiter while drawing from their own sounds.
    const std::string name = (fx->*pickName)();
    const float volume = random.Range(0.1f, 0.3f);
    const float pitch = random.Range(minPitch, maxPitch);
    fx->PlaySoundOnce(name, SoundPlaySettings{volume, pitch});
    // Written last, through the reference to the caller's own field: a call dropped for lack of an
    // effects manager does not use up the delay.
    lastTime = now;
}

// ---------------------------------------------------------------------------------------------
// Report

void StickmanPlayer::WriteReport(nlohmann::ordered_json& report) const {
    // Reports the figure that is in play: the ragdoll in flight, the twin before it. If that limb
    // is missing the ragdoll's is tried, and with neither the position is left out of the report.
    const eng::Transform* spine0 = IsPhysical() ? GetRagdollLimb("spine0") : GetTwinLimb("spine0");
    if (!spine0) spine0 = GetRagdollLimb("spine0");
    nlohmann::ordered_json player;
    player["state"] = eng::EnumName(playerState);
    player["health"] = _health;
    if (spine0) {
        const eng::Vec3 p = spine0->position();
        player["spine0"] = {p.x, p.y};
    }
    player["stunts"] = startedStunts_;
    // Replaces any "player" entry already in the report; other entries stay.
    report["player"] = player;
}
