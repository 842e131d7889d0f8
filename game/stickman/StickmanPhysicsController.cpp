/*
 * Drives a figure of hinged physics limbs so that it chases the pose of an animated twin skeleton.
 * Initialize pairs the limbs with the twin's and records their starting rotations; the matching
 * methods then use those pairs to pass the twin's stiffness and angles to the hinges. Ground
 * contact and the time spent in it or in the air choose the stiffness clip the driver plays.
 * Moves, damage events, balancing forces and grabbing work on the same limb list, most of them
 * skipping empty entries. Initialize has to run before any matching or pose copying, since both go
 * through the driver it stores.
 */
#include "game/stickman/StickmanPhysicsController.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/MMath.h"
#include "game/effects/EffectsManager.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(StickmanPhysicsController);

namespace {

// The limbs spin at most 10 rad/s; the engine speaks deg/s.
constexpr float kLimbMaxAngularVelocity = 10.0f * eng::kRad2Deg;
// Radius of the ground test around "spine0", m.
constexpr float kGroundStuntsRadius = 2.0f;
// Cross-fade of the twin's stiffness layer, s.
constexpr float kJointsFrequencyCrossFade = 0.5f;
// Contacts with the player's own figure hurt five times more.
constexpr float kPlayerFigureDamageFactor = 5.0f;

// The sound of a hand catching hold: volume and pitch ranges, and how long after the grab it plays (s).
constexpr float kGrabSoundMinVolume = 0.5f;
// The three ranges and the delay are used together in StepGrab, which draws a new volume and pitch
// for each sound so that repeated grabs do not sound alike.
constexpr float kGrabSoundMaxVolume = 0.8f;
constexpr float kGrabSoundMinPitch = 0.6f;
constexpr float kGrabSoundMaxPitch = 1.0f;
constexpr float kGrabSoundDelay = 0.1f;

// Fades the in-game display's ungrab button in or out, when the scene has one.
void ShowUngrabButton(bool show) {
    // Without a canvas manager or an in-game display the call does nothing, so grabbing also works
    // in scenes that have neither.
    CanvasManager* canvases = CanvasManager::instance.Get();
    if (InGameCanvasController* hud = canvases ? canvases->inGameCanvasController.Get() : nullptr)
        hud->ShowUngrabButton(show);
}

// The nearest IGrabListener on an ancestor of `object` (the object itself not included).
IGrabListener* FindListenerAbove(const eng::SceneObject& object) {
    // The walk begins at the parent, so a caller that also cares about a listener on the object
    // itself has to ask for that one separately, as Grab and Ungrab do.
    for (const eng::SceneObject* o = object.parentObject(); o; o = o->parentObject())
        if (auto* listener = o->GetComponent<IGrabListener>()) return listener;
    return nullptr;
}

// The fragment may stand anywhere in the name, so one test covers a whole family of limbs: "leg1"
// is found both in "leg1" and in a longer name that contains it.
bool Contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

// Whether the object is part of the player's figure: a player component on it or above it. The player
// type arrives with the player character; until it is registered nothing counts as the player.
bool BelongsToPlayerFigure(const eng::SceneObject* object) {
    // The type is looked up by name on each call, so a player type registered later is picked up
    // without any set-up here.
    const eng::TypeInfo* player = eng::TypeRegistry::Get().Find("StickmanPlayer");
    if (!player) return false;
    for (const eng::SceneObject* o = object; o; o = o->parentObject())
        for (const auto& c : o->components())
            if (c->IsAlive() && c->Type().IsA(*player)) return true;
    return false;
}

eng::Color LerpColor(const eng::Color& from, const eng::Color& to, float k) {
    return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
            from.a + (to.a - from.a) * k};
}

// The limbs, hinges and twin limbs of a figure lie apart on the heap, and with many figures each is a
// wait on the memory: asked for a few entries ahead, the waits overlap.
constexpr size_t kPrefetchAhead = 4;

// The last four entries have nothing ahead of them and return at once: with 5 hinges, index 0 asks
// for entry 4 and index 1 already stops. The hint announces a write for the spring, and the second
// address depends on which of the two hinge records is being walked.
template <class Hinge> void PrefetchAhead(const std::vector<Hinge>& hinges, size_t index) {
    if (index + kPrefetchAhead >= hinges.size()) return;
    const Hinge& ahead = hinges[index + kPrefetchAhead];
    __builtin_prefetch(&ahead.joint->spring, 1);
    if constexpr (requires { ahead.target; })
        __builtin_prefetch(ahead.target);
    else
        __builtin_prefetch(ahead.twinLimb);
}

} // namespace

// The pairs, matching rules and cached pointer lists are left out because Initialize and
// following() rebuild them from the fields named here. The stiffness state is exposed without the
// trailing underscore of its member.
void StickmanPhysicsController::Describe(eng::TypeBuilder<StickmanPhysicsController>& t) {
    using C = StickmanPhysicsController;
    t.Field("animationPhysicsController", &C::animationPhysicsController)
        .Field("physicsLimbs", &C::physicsLimbs)
        .Field("torqueControllPhysicsLimbs", &C::torqueControllPhysicsLimbs)
        .Field("groundedLayerMask", &C::groundedLayerMask)
        .Field("physicsCharacterOrientation", &C::physicsCharacterOrientation)
        .Field("airTorqueTimeThreshold", &C::airTorqueTimeThreshold)
        .Field("collisionDamageParameters", &C::collisionDamageParameters)
        .Field("damageCount", &C::damageCount)
        .Field("damageSum", &C::damageSum)
        .Field("averageDamageSum", &C::averageDamageSum)
        .Field("jointsFrequencyConditions", &C::jointsFrequencyConditions)
        .Field("jointsFrequencyState", &C::jointsFrequencyState_)
        .Field("useBuoyancyPhysics", &C::useBuoyancyPhysics)
        .Field("buoyancyFactor", &C::buoyancyFactor)
        .Field("buoyancyDamper", &C::buoyancyDamper)
        .Field("buoyancySinking", &C::buoyancySinking)
        .Field("buoyancyCenterOfMass", &C::buoyancyCenterOfMass)
        .Field("isGrounded", &C::isGrounded)
        .Field("lastGroundTouchTime", &C::lastGroundTouchTime)
        .Field("lastInAirTime", &C::lastInAirTime)
        .Field("inAirEnterTime", &C::inAirEnterTime)
        .Field("groundEnterTime", &C::groundEnterTime)
        .Field("doSystem", &C::doSystem)
        .Field("force", &C::force)
        .Field("upwardForce", &C::upwardForce)
        .Field("offset", &C::offset)
        .Field("followLimbs", &C::followLimbs)
        .Field("isGraphicsShown", &C::isGraphicsShown)
        .Field("useAutoGrab", &C::useAutoGrab)
        .Field("grabMask", &C::grabMask)
        .Field("grabBreakForce", &C::grabBreakForce)
        .Field("grabBreakTorque", &C::grabBreakTorque)
        .Field("grabRadius", &C::grabRadius)
        .Field("autoGrabUpdateRate", &C::autoGrabUpdateRate)
        .Field("lastAutoGrabUpdate", &C::lastAutoGrabUpdate)
        .Field("onGrabLostDelay", &C::onGrabLostDelay)
        .Field("grabLimbs", &C::grabLimbs)
        .Field("lastCanGrabState", &C::lastCanGrabState)
        .Operation("StepGrab", &C::StepGrab)
        .Operation("Ungrab", &C::Ungrab)
        .Operation("InitializePhysics", &C::InitializePhysics)
        .Operation("OnCheckpointReset", &C::OnCheckpointReset)
        .Operation("ShowAllGraphics", &C::ShowAllGraphics)
        .Operation("SetKinematic", &C::SetKinematic);
}

// Gives null when no limb has the name; callers check for that before using the result.
StickmanPhysicsLimb* StickmanPhysicsController::FindLimb(std::string_view name) const {
    return StickmanSkeletonUtils::GetPhysicsLimb(physicsLimbs, name);
}

// ---------------------------------------------------------------------------------------------
// Set-up.

void StickmanPhysicsController::Initialize(IStickmanPhysicsAnimation& driver) {
    // The driver interface need not be an engine object, so the cast asks whether the class behind
    // it is one and borrows that object's token for the reference. A driver of another kind is
    // stored with a null token.
    const auto* owner = dynamic_cast<const eng::Object*>(&driver);
    animationPhysicsController =
        eng::Ref<IStickmanPhysicsAnimation>(&driver, owner ? owner->Token() : nullptr);

    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
        StickmanPhysicsLimb* limb = ref.Get();
        if (!limb) continue;
        limb->physicsController = this;
        if (eng::RigidBody* rb = limb->rb.Get()) rb->maxAngularVelocity = kLimbMaxAngularVelocity;
        limb->collisionDamageModificator =
            StickmanSkeletonUtils::collisionDamageModificators.Get(limb->GetLimbName(), 1.0f);
        if (eng::SpriteRenderer* sprite = limb->spriteRenderer.Get())
            sprite->sortingOrder = StickmanSkeletonUtils::limbsOrderLayers.Get(limb->GetLimbName(), 0);
    }

    // Cleared before the twin is asked for, so a driver without a skeleton does not leave pairs
    // from an earlier Initialize behind.
    connectedLimbs_.clear();
    const IStickmanSkeletonHolder* twin = driver.GetAnimationSkeleton();
    if (twin) connectedLimbs_ = StickmanSkeletonUtils::GetConnectedSpecializedLimbs(*twin, *this);

    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
        StickmanPhysicsLimb* limb = ref.Get();
        if (!limb || !twin) continue;
        const StickmanSkeletonLimb* twinLimb =
            StickmanSkeletonUtils::GetSkeletonLimb(twin->GetSkeletonLimbs(), limb->GetLimbName());
        eng::Transform* target = twinLimb ? twinLimb->GetLimbTransform() : nullptr;
        const eng::Transform* own = limb->GetLimbTransform();
        if (!target || !own) continue;
        // These values are the zero pose from which the hinge targets are later worked out, so
        // limb and twin must both still stand in their starting pose here. A limb standing at 30
        // degrees stores -30, which added to its world angle gives 0.
        JointAngleCalculationInfo& info = limb->jointAngleCalculationInfo;
        info.startJointRotation = own->rotation();
        info.startTargetLocalRotation = target->localRotation();
        info.startTargetRotation = target->rotation();
        info.joint = limb->hj;
        info.targetTransform = target;
        info.worldAngleToZeroAngle = -own->rotation().EulerZ();
    }
    // The joint-matching rule of every limb, found from its name once rather than every frame.
    jointMatchRules_.clear();
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
        const StickmanPhysicsLimb* limb = ref.Get();
        // An empty limb still gets a blank rule, because following() reads the rule for
        // physicsLimbs[i] at index i. Leaving out one entry would hand every later limb its
        // neighbour's rule. The rules are made from the starting info filled in above, so this
        // loop has to come after that one.
        jointMatchRules_.push_back(
            limb ? JointMatchRule::For(limb->jointAngleCalculationInfo, limb->GetLimbName())
                 : JointMatchRule{});
    }
    // The transform of the twin's "spine0" is handed to every hinge match by rule, so it is looked
    // up once here. It stays null without a twin or such a limb.
    const StickmanSkeletonLimb* spine0 =
        twin ? StickmanSkeletonUtils::GetSkeletonLimb(twin->GetSkeletonLimbs(), "spine0") : nullptr;
    twinSpine0_ = spine0 ? spine0->GetLimbTransform() : nullptr;
    // Forces following() to rebuild on its next call. Without this, a second Initialize with
    // equally long lists and nothing destroyed in between would go on using the pointers of the
    // previous twin.
    following_.destroyCount = UINT64_MAX;

    // A hinge measures its angle from the pose it is built in, and the twin may be placed onto another
    // pose right after this: build the joints now, in the template's pose the offsets above refer to.
    eng::PhysicsWorld::Of(engine()).SyncTransforms();

    // Water lifts every body in it by the water's rule; a figure that opts in floats each limb by its own
    // settings instead. Initialize may run again: a limb keeps its one component.
    if (useBuoyancyPhysics) {
        for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
            StickmanPhysicsLimb* limb = ref.Get();
            if (!limb) continue;
            eng::SceneObject& object = limb->sceneObject();
            auto* buoyant = object.GetComponent<eng::BuoyantBody>();
            if (!buoyant) buoyant = object.AddComponent<eng::BuoyantBody>();
            // The settings are written on every run, also to a component that was already there,
            // so changed buoyancy values take effect at the next Initialize.
            buoyant->factor = buoyancyFactor;
            buoyant->damper = buoyancyDamper;
            buoyant->centerOfMass = buoyancyCenterOfMass;
            buoyant->sinking = buoyancySinking;
        }
    }
}

// Brings the limbs back to free simulation: it wakes each one, stops its motion, ends the
// kinematic state that OnCheckpointReset sets, and restores the mass from the table by limb name.
// A name missing from the table falls back to the limb's own default mass. Interpolation is left
// as it was.
void StickmanPhysicsController::InitializePhysics() {
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
        StickmanPhysicsLimb* limb = ref.Get();
        if (!limb) continue;
        limb->sceneObject().SetActive(true);
        eng::RigidBody* rb = limb->rb.Get();
        if (!rb) continue;
        rb->SetVelocity({});
        rb->SetAngularVelocity(0.0f);
        rb->isKinematic = false;
        rb->mass =
            StickmanSkeletonUtils::physicsLimbsInfo.Get(limb->GetLimbName(), {1.0f, limb->defaultLimbMass})
                .defaultLimbMass;
    }
}

// ---------------------------------------------------------------------------------------------
// Stiffness.

void StickmanPhysicsController::SetJointsFrequencyState(JointsFrequencyState state) {
    // Asking for the current state again does nothing, which matters because the ground update
    // asks on nearly every call and would otherwise restart the cross-fade each time.
    if (state == jointsFrequencyState_) return;
    jointsFrequencyState_ = state;
    ApplyJointsFrequency();
}

// Compares the state with the enum's entries and plays the clip of the matching name, so renaming
// an enum value means renaming its clip too. Without a driver the state stays stored but nothing
// plays; calling this again once a driver is set plays it.
void StickmanPhysicsController::ApplyJointsFrequency() {
    IStickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    if (!driver) return;
    // The clip is named like the state.
    for (const auto& [state, name] : eng::EnumNames<JointsFrequencyState>::entries)
        if (state == jointsFrequencyState_)
            driver->PlayJointsFrequencyAnimation(name, kJointsFrequencyCrossFade);
}

// Works as a two-state switch between ground and air. A call that finds the contact changed only
// notes the moment and flips the flag; later calls measure from that moment. A figure that lands
// at 10.0 s and is updated at 10.3 s has a ground time of 0.3 s, and that time selects the
// stiffness.
void StickmanPhysicsController::UpdateJointsFreqency() {
    const int count = GetGroundedLimbsCount();
    const float now = float(engine().time().time());
    std::string_view kind;
    float start = 0.0f;
    if (isGrounded) {
        lastGroundTouchTime = now;
        // The last limb has left the ground: the air time starts from this moment, and the
        // stiffness stays as it is until the next call.
        if (count == 0) {
            inAirEnterTime = now;
            isGrounded = false;
            return;
        }
        kind = "ground";
        start = groundEnterTime;
    } else {
        lastInAirTime = now;
        // A single limb touching is enough to count as landed, and the ground time starts from
        // here.
        if (count > 0) {
            groundEnterTime = now;
            isGrounded = true;
            return;
        }
        kind = "air";
        start = inAirEnterTime;
    }
    SetJointsFrequencyState(GetJointsFrequencyStateByCondition(now - start, kind));
    isGrounded = count > 0;
}

JointsFrequencyState
StickmanPhysicsController::GetJointsFrequencyStateByCondition(float time, std::string_view checkType) const {
    const bool ground = checkType == "ground";
    const bool air = checkType == "air";
    for (const JointsFrequencyStateCondition& condition : jointsFrequencyConditions) {
        if (ground && condition.minGroundTimeNeeded <= time) return condition.stateValue;
        if (air && condition.minAirTimeNeeded <= time) return condition.stateValue;
    }
    return JointsFrequencyState::default_joint;
}

// Counts over the cached plain pointers instead of the references, as this runs with every
// stiffness update. Empty entries were already dropped when the cache was built.
int StickmanPhysicsController::GetGroundedLimbsCount() const {
    const std::vector<const StickmanPhysicsLimb*>& limbs = following().limbs;
    int count = 0;
    for (size_t i = 0; i < limbs.size(); ++i) {
        if (i + kPrefetchAhead < limbs.size()) __builtin_prefetch(&limbs[i + kPrefetchAhead]->isGrounded);
        if (limbs[i]->isGrounded) ++count;
    }
    return count;
}

// True means that no collider of the ground mask lies within the radius of "spine0", so the figure
// counts as clear of the ground. A figure without that limb is also treated as clear.
bool StickmanPhysicsController::GroundStuntsAllowed() {
    const StickmanPhysicsLimb* spine0 = FindLimb("spine0");
    const eng::Transform* root = spine0 ? spine0->GetLimbTransform() : nullptr;
    if (!root) return true;
    return eng::Physics::OverlapCircle(root->position().xy(), kGroundStuntsRadius, groundedLayerMask,
                                       overlapScratch_) == 0;
}

// ---------------------------------------------------------------------------------------------
// Following the twin.

const StickmanPhysicsController::Following& StickmanPhysicsController::following() const {
    // The lists hold plain pointers, valid only until some object is destroyed, so the engine's
    // destroy count is compared on each call and any change rebuilds them. Changed list lengths do
    // the same. Code that swaps an entry without changing a length has to reset destroyCount, as
    // Initialize does. Callers should fetch the lists anew each time and not keep them.
    Following& f = following_;
    const uint64_t destroyed = engine().destroyCount();
    if (f.destroyCount == destroyed && f.physicsLimbCount == physicsLimbs.size() &&
        f.connectedLimbCount == connectedLimbs_.size())
        return f;
    f.destroyCount = destroyed;
    f.physicsLimbCount = physicsLimbs.size();
    f.connectedLimbCount = connectedLimbs_.size();
    f.limbs.clear();
    f.stiffened.clear();
    f.matched.clear();
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs)
        if (const StickmanPhysicsLimb* limb = ref.Get()) f.limbs.push_back(limb);
    // Only child limbs with a living hinge are kept, since the stiffness has nowhere to go without
    // one. The cast relies on the second half of each pair coming from this controller's own
    // limbs, which Initialize passed in.
    for (const auto& [twinRef, physicsRef] : connectedLimbs_) {
        const StickmanSkeletonLimb* twinLimb = twinRef.Get();
        auto* limb = static_cast<StickmanPhysicsLimb*>(physicsRef.Get());
        if (!twinLimb || !limb || limb->GetPhysicsLimbType() != PhysicsLimbType::child) continue;
        if (eng::HingeJoint* joint = limb->hj.Get()) f.stiffened.push_back({twinLimb, joint});
    }
    // Rules are matched to limbs by index, so they are trusted only while both lists are equally
    // long. After a limb is added or removed the matched list stays empty, and
    // MatchJointsWithAnimation looks limbs up by name until Initialize runs again.
    f.rulesResolved = jointMatchRules_.size() == physicsLimbs.size();
    if (f.rulesResolved)
        for (size_t i = 0; i < physicsLimbs.size(); ++i) {
            const StickmanPhysicsLimb* limb = physicsLimbs[i].Get();
            if (!limb || limb->physicsLimbType != PhysicsLimbType::child || !limb->hj) continue;
            const JointAngleCalculationInfo& info = limb->jointAngleCalculationInfo;
            eng::HingeJoint* joint = info.joint.Get();
            const eng::Transform* target = info.targetTransform.Get();
            if (joint && target) f.matched.push_back({joint, target, jointMatchRules_[i]});
        }
    f.twinSpine0 = twinSpine0_.Get();
    return f;
}

// Copies the spring and damper that the animation currently gives each twin limb into the matching
// hinge, which is how a stiffness clip reaches the physics. When the driver has no values for a
// limb, its hinge keeps the ones it had.
void StickmanPhysicsController::MatchJointsInfo() {
    const IStickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    if (!driver) return;
    const std::vector<StiffenedHinge>& hinges = following().stiffened;
    for (size_t i = 0; i < hinges.size(); ++i) {
        const StiffenedHinge& hinge = hinges[i];
        PrefetchAhead(hinges, i);
        float spring = 0.0f, damper = 0.0f;
        if (!driver->GetAnimationLimbSpring(*hinge.twinLimb, spring, damper)) continue;
        hinge.joint->spring.spring = spring;
        hinge.joint->spring.damper = damper;
    }
}

// Sets the hinges toward the twin's pose in one of two ways: through the cached list with the
// rules prepared by Initialize, or, when those no longer fit the limb list, limb by limb with a
// lookup by name. Both handle only child limbs that have a hinge.
void StickmanPhysicsController::MatchJointsWithAnimation() {
    const IStickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    const IStickmanSkeletonHolder* twin = driver ? driver->GetAnimationSkeleton() : nullptr;
    if (!twin) return;
    const Following& f = following();
    if (f.rulesResolved) {
        for (size_t i = 0; i < f.matched.size(); ++i) {
            PrefetchAhead(f.matched, i);
            const MatchedHinge& hinge = f.matched[i];
            PhysicsUtils::MatchJointWithTransform(*hinge.joint, *hinge.target, hinge.rule, f.twinSpine0);
        }
        return;
    }
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs) {
        const StickmanPhysicsLimb* limb = ref.Get();
        if (!limb || limb->physicsLimbType != PhysicsLimbType::child || !limb->hj) continue;
        PhysicsUtils::MatchJointWithTransform(limb->jointAngleCalculationInfo, limb->GetLimbName(), *twin);
    }
}

// ---------------------------------------------------------------------------------------------
// Moves.

void StickmanPhysicsController::ApplyTorque(float airTorque, float groundTorque) {
    // The ground torque applies only when ground is near "spine0" and no hand holds on. A figure
    // hanging from a rope 1 m above the floor therefore still swings with the air torque.
    const float torque = !GroundStuntsAllowed() && !isGrabbing() ? groundTorque : airTorque;
    for (const eng::Ref<StickmanPhysicsLimb>& ref : torqueControllPhysicsLimbs)
        if (ref && ref->rb) ref->rb->AddTorque(torque, eng::ForceMode::Force);
}

// The direction is normalised, so its length does not matter and jumpForce alone sets the
// strength. Each body receives the whole force and not a share of it: with 10 limbs and a force of
// 50, the figure is pushed with 500 in total.
void StickmanPhysicsController::ApplyJumpForce(eng::Vec2 direction, float jumpForce) {
    const eng::Vec2 push = direction.Normalized() * jumpForce;
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs)
        if (ref && ref->rb) ref->rb->AddForce(push, eng::ForceMode::Force);
}

// ---------------------------------------------------------------------------------------------
// Body-wide switches.

void StickmanPhysicsController::SetKinematic(bool kinematic) {
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs)
        if (ref && ref->rb) ref->rb->isKinematic = kinematic;
}

void StickmanPhysicsController::SetInterpolation(eng::RigidBodyInterpolation interpolation) {
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs)
        if (ref && ref->rb) ref->rb->interpolation = interpolation;
}

// Freezes the limbs so that they can be placed without the simulation moving them.
// InitializePhysics later ends the kinematic state; interpolation has to be switched back on
// through SetInterpolation.
void StickmanPhysicsController::OnCheckpointReset() {
    SetKinematic(true);
    SetInterpolation(eng::RigidBodyInterpolation::None);
}

bool StickmanPhysicsController::SplitLimbs(float chance, float keptShare, eng::Random& random) {
    // A chance of 0.25 lets the split happen for draws of 0.75 and above. The result says whether
    // the draw succeeded, not whether any hinge was really removed.
    if (!(random.Value() >= 1.0f - chance)) return false;
    const int n = int(physicsLimbs.size());
    // Clamping keeps the number between none and all limbs, whatever share is passed in. Halves go
    // to the even neighbour: half of 5 limbs is 2.5 and keeps 2, half of 7 is 3.5 and keeps 4.
    const int kept = MMath::RoundHalfToEven(std::clamp(keptShare * float(n), 0.0f, float(n)));
    std::vector<int> loose(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        loose[size_t(i)] = i;
    // Takes random indexes out of the list until enough limbs are spared; those left in it lose
    // their hinge. Removing an index once drawn ensures that no limb is spared twice. A spared
    // limb keeps its own hinge but can still come loose along with a neighbour that lost its own.
    for (int i = 0; i < kept && !loose.empty(); ++i)
        loose.erase(loose.begin() + random.Range(0, int(loose.size())));
    for (const int index : loose)
        if (StickmanPhysicsLimb* limb = physicsLimbs[size_t(index)].Get())
            if (eng::HingeJoint* joint = limb->hj.Get()) engine().Destroy(*joint);
    return true;
}

// Switches the bodies and the colliders together, so an inactive figure neither moves under forces
// nor touches anything. Sprites are not changed here; ShowAllGraphics handles those.
void StickmanPhysicsController::VisuallyActivateLimbs(bool active) {
    SetKinematic(!active);
    std::vector<eng::Collider*> colliders;
    sceneObject().GetComponentsInChildren(colliders);
    for (eng::Collider* collider : colliders)
        collider->SetEnabled(active);
}

void StickmanPhysicsController::ShowAllGraphics(bool show) {
    std::vector<eng::SpriteRenderer*> sprites;
    // The flag makes a second hide do nothing. Otherwise it would record every sprite as disabled,
    // and the next show would bring none of them back.
    if (!show && isGraphicsShown) {
        sceneObject().GetComponentsInChildren(sprites, true);
        cachedGraphicsState.clear();
        for (eng::SpriteRenderer* sprite : sprites) {
            cachedGraphicsState.emplace_back(sprite, sprite->enabled());
            sprite->SetEnabled(false);
        }
        isGraphicsShown = false;
    } else if (show && !isGraphicsShown) {
        sceneObject().GetComponentsInChildren(sprites, true);
        for (eng::SpriteRenderer* sprite : sprites) {
            // A sprite missing from the record, such as one added while the figure was hidden, is
            // shown. The recorded ones return to their earlier state, so a sprite that was off
            // before hiding stays off.
            bool enabled = true;
            for (const auto& [cached, wasEnabled] : cachedGraphicsState)
                if (cached.Get() == sprite) {
                    enabled = wasEnabled;
                    break;
                }
            sprite->SetEnabled(enabled);
        }
        isGraphicsShown = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Copying placements between the skeletons.

void StickmanPhysicsController::CloneLimbsToAnimationLimbs(const RigidbodyFunc& callback) {
    // The twin is only read here; the physics limbs are moved onto its pose. Limbs are paired by
    // name, and one without conversion info or without a transform on either side is left where it
    // is.
    const IStickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    const IStickmanSkeletonHolder* twin = driver ? driver->GetAnimationSkeleton() : nullptr;
    if (!twin) return;
    // An empty callback means the default action. It runs on each limb's body after that limb has
    // been placed, so it sees the new placement.
    const RigidbodyFunc& action = callback ? callback : defaultCloneRbFunc;
    const StickmanPoseConvertionInfoGroup& group = driver->GetInitializationConvertionGroup();
    for (const StickmanSkeletonLimb* twinLimb : twin->GetSkeletonLimbs()) {
        if (!twinLimb) continue;
        const std::string& name = twinLimb->GetLimbName();
        const StickmanPoseConvertionInfo* info = StickmanSkeletonUtils::FindConvertionInfo(group, name);
        StickmanPhysicsLimb* limb = FindLimb(name);
        const eng::Transform* t = twinLimb->GetLimbTransform();
        eng::Transform* l = limb ? limb->GetLimbTransform() : nullptr;
        if (!info || !t || !l) continue;

        // The stored relative rotation is added on top of the twin's: a twin limb at 40 degrees
        // with a relative rotation of 10 puts the physics limb at 50.
        // CloneAnimationLimbsToPhysicsLimbs applies the inverse and gets back from 50 to 40.
        const eng::Rotation twinRotation = t->rotation();
        l->SetRotation(twinRotation * info->relativeRotation);
        eng::Vec3 placed;
        // For arms and "leg3" the offset turns with the twin and its side depends on the way the
        // figure faces. With the twin unrotated and an offset of (1, 0), a left-facing figure gets
        // its limb 1 to the left of the twin's, any other 1 to the right.
        if (Contains(name, "arm") || Contains(name, "leg3")) {
            const eng::Vec3 turned = twinRotation * info->relativePosition;
            placed = physicsCharacterOrientation == PhysicsCharacterOrientation::left
                         ? t->position() - turned
                         : t->position() + turned;
        } else if (Contains(name, "leg1") || Contains(name, "leg2")) {
            // Here the offset is turned a further quarter circle: with the twin unrotated, (1, 0)
            // becomes (0, 1). The remaining limbs use 270 degrees, which gives (0, -1) instead.
            placed = t->position() + (twinRotation * eng::Rotation::Euler(90.0f)) * info->relativePosition;
        } else {
            placed = t->position() + (twinRotation * eng::Rotation::Euler(270.0f)) * info->relativePosition;
        }
        l->SetPosition(placed);
        if (eng::RigidBody* rb = limb->rb.Get()) action(*rb);
    }
}

// Works in the other direction: the physics limbs are read and the twin's transforms are written.
// The twin comes from the caller, while the conversion info still comes from the driver, so
// nothing happens without one.
void StickmanPhysicsController::CloneAnimationLimbsToPhysicsLimbs(const IStickmanSkeletonHolder& twin) {
    const IStickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    if (!driver) return;
    const StickmanPoseConvertionInfoGroup& group = driver->GetInitializationConvertionGroup();
    for (const StickmanSkeletonLimb* twinLimb : twin.GetSkeletonLimbs()) {
        if (!twinLimb) continue;
        const std::string& name = twinLimb->GetLimbName();
        const StickmanPoseConvertionInfo* info = StickmanSkeletonUtils::FindConvertionInfo(group, name);
        const StickmanPhysicsLimb* limb = FindLimb(name);
        eng::Transform* t = twinLimb->GetLimbTransform();
        const eng::Transform* l = limb ? limb->GetLimbTransform() : nullptr;
        if (!info || !t || !l) continue;

        t->SetRotation(l->rotation() * info->relativeRotation.Inverse());
        // The offset is applied in the physics limb's local space, so TransformPoint brings in
        // that limb's position and rotation; only the turn given to the offset beforehand differs
        // by kind of limb.
        const eng::Vec3 p = info->relativePosition;
        if (Contains(name, "arm"))
            t->SetPosition(l->TransformPoint(eng::Rotation::Euler(90.0f) * p));
        else if (Contains(name, "leg3"))
            t->SetPosition(l->TransformPoint(eng::Rotation::Euler(270.0f) * p));
        else
            t->SetPosition(l->TransformPoint(-p));
    }
}

// An empty callback does nothing here, while CloneLimbsToAnimationLimbs replaces it with the
// default action.
void StickmanPhysicsController::ApplyRbFuncToAllLimbs(const RigidbodyFunc& callback) {
    if (!callback) return;
    for (const eng::Ref<StickmanPhysicsLimb>& ref : physicsLimbs)
        if (ref && ref->rb) callback(*ref->rb);
}

// ---------------------------------------------------------------------------------------------
// Damage routing.

void StickmanPhysicsController::GetLimbCollisionDamage(const CollisionDamageArgs& args,
                                                       StickmanPhysicsLimb& limb) {
    // The player factor is applied before the threshold test, so a light touch can count when it
    // comes from the player: with a threshold of 10, a damage of 3 is ignored, but from the
    // player's figure it becomes 15 and passes.
    float damage = PhysicsUtils::GetDamageByCollision(args.collision);
    const eng::Collider* other = args.collision.collider.Get();
    if (other && BelongsToPlayerFigure(&other->sceneObject())) damage *= kPlayerFigureDamageFactor;

    const DamageEffectParameters& p = collisionDamageParameters;
    if (damage > p.minCollisionDamageThreshold) {
        const float range = p.maxCollisionDamage - p.minCollisionDamageThreshold;
        // Places the damage between threshold and maximum: with 10 and 50, a damage of 30 gives 20
        // / 40 = 0.5. It is not limited at the top, so 90 gives 2, and listeners receive that
        // value. Only the curve's result is clamped. When both limits are equal, the division is
        // skipped and the hit counts as full.
        const float t = range != 0.0f ? (damage - p.minCollisionDamageThreshold) / range : 1.0f;
        const float k = std::clamp(p.colorLerpCurve.Evaluate(t), 0.0f, 1.0f);
        const eng::Color finalColor = LerpColor(p.normalLimbColor, p.maxDamageColor, k);
        // Harder hits flash faster and fade more slowly. At t = 0.5 the colour comes in over 0.05
        // and goes out over 0.6; at t = 1 the limits apply and give 0.03 and 0.9.
        const float transitionIn = std::clamp(1.0f - t, 0.3f, 2.0f) * 0.1f;
        const float transitionOut = std::clamp(2.0f * t, 0.5f, 1.5f) * 0.6f;
        const eng::SpriteRenderer* sprite = limb.spriteRenderer.Get();
        // Starts from the colour the sprite shows now, so a hit during an earlier flash carries on
        // from there without a jump.
        limb.DamageColorAnimation(sprite ? sprite->color : limb.normalLimbColor, finalColor, transitionIn,
                                  transitionOut);
        OnLimbCollision.Invoke(
            args.collision, limb,
            LimbCollisionDamage{p.minCollisionDamageThreshold, p.maxCollisionDamage, damage, t});
    }
    // This event is sent for every collision, also below the threshold, and with the arguments
    // unchanged. OnLimbCollision above is sent only for hits that pass, and carries the computed
    // damage.
    OnLimbCollisionDamage.Invoke(args, limb);
}

void StickmanPhysicsController::GetLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb) {
    // Listeners hear of the bullet before the flash begins. The flash does not depend on the
    // damage: it takes the curve at its full value, with the same 0.03 and 0.9 that a collision
    // gets at t = 1.
    OnLimbBulletDamage.Invoke(args, limb);
    const DamageEffectParameters& p = collisionDamageParameters;
    const float k = std::clamp(p.colorLerpCurve.Evaluate(1.0f), 0.0f, 1.0f);
    limb.DamageColorAnimation(p.normalLimbColor, LerpColor(p.normalLimbColor, p.maxDamageColor, k), 0.03f,
                              0.9f);
}

// Passes the damage on to the listeners only; unlike the other two kinds it does not colour the
// limb.
void StickmanPhysicsController::GetLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb) {
    OnLimbOtherDamage.Invoke(args, limb);
}

// ---------------------------------------------------------------------------------------------
// Balancing forces.

void StickmanPhysicsController::AddBalancingForces(eng::RigidBody& body, const eng::Transform& limb,
                                                   float angle, float force, float upwardForce,
                                                   float offset) {
    // Two vertical forces at opposite ends form a turning pair plus a lift. With force 10 and
    // upwardForce 3, one end gets 13 and the other -7, so the body is lifted by 6, twice the
    // upward force. The lift cancels out of the turning about the body's position, which is 2 *
    // force * arm.x and fades to zero as the arm becomes vertical.
    const eng::Vec2 p = body.position();
    const eng::Rotation turn = eng::Rotation::Euler(angle);
    // The ends lie along the limb's own up axis, so the pair turns the limb and not the world origin.
    const eng::Vec2 arm = turn * limb.TransformDirection({0.0f, offset});
    body.AddForceAtPosition({0.0f, force + upwardForce}, p + arm, eng::ForceMode::Force);
    body.AddForceAtPosition({0.0f, upwardForce - force}, p - arm, eng::ForceMode::Force);
}

void StickmanPhysicsController::OnCreate() {
    // Room for everything a figure's hips are ever near, so the ground test never allocates.
    overlapScratch_.reserve(64);
}

// Keeps the limbs of one figure from colliding with each other, as they overlap at the joints and
// would push apart. Starting j after i handles each pair once: 10 colliders make 45 pairs.
// Colliders added after the start are not covered.
void StickmanPhysicsController::OnStart() {
    std::vector<eng::Collider*> colliders;
    sceneObject().GetComponentsInChildren(colliders, true);
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size(); ++j)
            eng::Physics::IgnoreCollision(*colliders[i], *colliders[j]);
}

void StickmanPhysicsController::OnFixedUpdate() {
    if (!doSystem) return;
    // Limbs and followed transforms are paired by index, so both lists need the same order. The
    // shorter one sets the end, and a gap in either is skipped without shifting the rest.
    for (size_t i = 0; i < physicsLimbs.size() && i < followLimbs.size(); ++i) {
        StickmanPhysicsLimb* limb = physicsLimbs[i].Get();
        const eng::Transform* follow = followLimbs[i].Get();
        if (!limb || !limb->rb || !follow) continue;
        AddBalancingForces(*limb->rb, limb->transform(), follow->angle(), force, upwardForce, offset);
    }
}

// ---------------------------------------------------------------------------------------------
// Grabbing.

bool StickmanPhysicsController::isGrabbing() const {
    // Reads the stored state and not the joint, so after Ungrab it still answers true until the
    // next StepGrab has seen that the joint is gone. ApplyTorque relies on this answer too.
    return std::any_of(grabLimbs.begin(), grabLimbs.end(),
                       [](const GrabLimb& g) { return g.state == GrabLimbState::grab; });
}

void StickmanPhysicsController::StepGrab() {
    // Holding counts the limbs that held at the start of their check: a grab made in this step shows
    // on the HUD from the next one.
    bool holding = false;
    for (GrabLimb& grabLimb : grabLimbs) {
        // A holding limb is only checked for its joint. One found without it becomes free now but
        // looks for a new hold only in the next step, because the loop moves on in either case.
        if (grabLimb.state == GrabLimbState::grab) {
            if (!grabLimb.connectionHJ)
                grabLimb.state = GrabLimbState::none; // broke, or let go
            else
                holding = true;
            continue;
        }
        const eng::Transform* point = grabLimb.grabPoint.Get();
        if (!point || !grabLimb.limb) continue;
        const eng::Vec2 at = point->position().xy();
        if (eng::Physics::OverlapCircle(at, grabRadius, grabMask, grabScratch_) == 0) continue;
        // The first collider found decides which object is grabbed, while the whole list is passed
        // on to find the closest point to hold.
        eng::SceneObject& candidate = grabScratch_.front()->sceneObject();
        const float now = float(engine().time().time());
        // Comparing roots makes all links of one rope count as the same object. With a last grab
        // time of 5.0 and a delay of 0.5, the rope is refused up to and including 5.5, while an
        // object under another root can be taken at once.
        eng::Transform* last = grabLimb.lastGrabObject.Get();
        if (now <= grabLimb.lastGrabTime + onGrabLostDelay && last &&
            &candidate.transform().root() == &last->root())
            continue; // no immediate re-grab of what was just left
        Grab(grabLimb, candidate, grabScratch_);
    }

    // The button and the sound react only to a change, so a lasting hold does not replay them, and
    // a second hand catching on while the first holds stays silent. When the last hold ends, the
    // same branch hides the button.
    if (holding != lastCanGrabState) {
        ShowUngrabButton(holding && isGrabbing());
        if (holding && isGrabbing())
            if (EffectsManager* effects = EffectsManager::instance()) {
                eng::Random& random = eng::Random::Global();
                SoundPlaySettings settings;
                settings.volume = random.Range(kGrabSoundMinVolume, kGrabSoundMaxVolume);
                settings.pitch = random.Range(kGrabSoundMinPitch, kGrabSoundMaxPitch);
                effects->PlaySoundOnce("swoosh", settings, kGrabSoundDelay);
            }
        lastCanGrabState = holding;
    }
}

// Ties the limb to the candidate with a new hinge. The grab point and the limb's body must exist,
// as they are used here without a check; StepGrab tests both before calling.
void StickmanPhysicsController::Grab(GrabLimb& grabLimb, eng::SceneObject& candidate,
                                     std::span<eng::Collider* const> found) {
    eng::Transform& point = *grabLimb.grabPoint;
    eng::RigidBody& limbBody = *grabLimb.limb;
    grabLimb.lastGrabObject = &candidate.transform();
    const eng::Vec2 hold = PhysicsUtils::GetClosestColliderPoint(found, point.position().xy());

    // Hold on to the candidate's own body, or the body it moves with, or else pin it where it is.
    eng::RigidBody* connected = candidate.GetComponent<eng::RigidBody>();
    for (eng::SceneObject* o = candidate.parentObject(); !connected && o; o = o->parentObject())
        connected = o->GetComponent<eng::RigidBody>();
    // The hinge needs a body to connect to, and a kinematic one keeps the object from falling or
    // being pulled along. Ungrab destroys only the hinge, so this body stays and is found by the
    // next grab of the same object.
    if (!connected) {
        connected = candidate.AddComponent<eng::RigidBody>();
        connected->isKinematic = true;
    }

    auto* joint = limbBody.sceneObject().AddComponent<eng::HingeJoint>();
    // The connected anchor is set by hand below, so the joint must not work it out for itself.
    joint->autoConfigureConnectedAnchor = false;
    joint->axis = eng::Vec3{0.0f, 0.0f, 1.0f};
    joint->enablePreprocessing = false;
    joint->connectedBody = connected;
    // Each anchor is given in the local space of its own body: the hand's grab point on one side,
    // the closest collider point on the other. They need not coincide at first. With the hand at
    // (1, 0) and the collider at (1.2, 0), the hinge pulls the remaining 0.2 together.
    joint->anchor = limbBody.transform().InverseTransformPoint(point.position()).xy();
    joint->connectedAnchor = connected->transform().InverseTransformPoint(eng::Vec3{hold}).xy();
    joint->breakForce = grabBreakForce;
    joint->breakTorque = grabBreakTorque;
    // StepGrab watches this reference to learn that the hold has ended, so it has to be stored
    // together with the state. The listeners below then receive a limb that is fully set up.
    grabLimb.connectionHJ = joint;
    grabLimb.state = GrabLimbState::grab;
    grabLimb.lastGrabTime = float(engine().time().time());

    // The element itself first, then the nearest listener above it: a rope hears of a grab of any link.
    if (auto* listener = candidate.GetComponent<IGrabListener>()) listener->OnGrab(grabLimb, *connected);
    if (IGrabListener* above = FindListenerAbove(candidate)) above->OnGrab(grabLimb, *connected);
}

// Lets go of every joint still held; limbs without one are skipped, so repeated calls do no harm.
// The listener is told before the joint is destroyed and can still reach it through the limb.
void StickmanPhysicsController::Ungrab(bool backend) {
    const float now = float(engine().time().time());
    for (GrabLimb& grabLimb : grabLimbs) {
        eng::HingeJoint* joint = grabLimb.connectionHJ.Get();
        if (!joint) continue;
        // Restarts the re-grab delay from the moment of letting go, so the hand does not catch the
        // same object again in the next step.
        grabLimb.lastGrabTime = now;
        if (const eng::Transform* last = grabLimb.lastGrabObject.Get()) {
            IGrabListener* listener = last->sceneObject().GetComponent<IGrabListener>();
            if (!listener && last->parent()) listener = FindListenerAbove(last->sceneObject());
            if (listener) listener->OnUngrab(grabLimb);
        }
        // The state stays `grab` until the next grab step sees the joint gone.
        if (grabLimb.connectionHJ) engine().Destroy(*grabLimb.connectionHJ);
        grabLimb.connectionHJ = nullptr;
    }
    // With `backend` set, the button is left alone here; the next StepGrab hides it once it finds
    // that nothing is held any more.
    if (!backend) ShowUngrabButton(false);
}
