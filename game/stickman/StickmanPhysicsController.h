#pragma once

#include "engine/animation/Curve.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Callback.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/IGrabListener.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanPhysicsLimb.h"
#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

/// How stiff the joints are; each value's name is also the name of the twin's stiffness clip.
enum class JointsFrequencyState : int {
    weak_3_joint = 0,
    weak_2_joint = 1,
    weak_1_joint = 2,
    weak_0_joint = 3,
    default_joint = 4,
    strong_0_joint = 5,
    strong_1_joint = 6,
    strong_2_joint = 7,
};

template <> struct eng::EnumNames<JointsFrequencyState> {
    static constexpr std::array<std::pair<JointsFrequencyState, const char*>, 8> entries{{
        {JointsFrequencyState::weak_3_joint, "weak_3_joint"},
        {JointsFrequencyState::weak_2_joint, "weak_2_joint"},
        {JointsFrequencyState::weak_1_joint, "weak_1_joint"},
        {JointsFrequencyState::weak_0_joint, "weak_0_joint"},
        {JointsFrequencyState::default_joint, "default_joint"},
        {JointsFrequencyState::strong_0_joint, "strong_0_joint"},
        {JointsFrequencyState::strong_1_joint, "strong_1_joint"},
        {JointsFrequencyState::strong_2_joint, "strong_2_joint"},
    }};
};

/// Which way the figure faces.
enum class PhysicsCharacterOrientation : int { right = 0, left = 1 };

template <> struct eng::EnumNames<PhysicsCharacterOrientation> {
    static constexpr std::array<std::pair<PhysicsCharacterOrientation, const char*>, 2> entries{{
        {PhysicsCharacterOrientation::right, "right"},
        {PhysicsCharacterOrientation::left, "left"},
    }};
};

/// One stiffness rule: the state a ground or air spell of at least that length gives.
struct JointsFrequencyStateCondition {
    JointsFrequencyState stateValue = JointsFrequencyState::default_joint;
    float minAirTimeNeeded = 0.0f;    // s
    float minGroundTimeNeeded = 0.0f; // s

    static void Describe(eng::StructBuilder<JointsFrequencyStateCondition>& b) {
        b.Field("stateValue", &JointsFrequencyStateCondition::stateValue)
            .Field("minAirTimeNeeded", &JointsFrequencyStateCondition::minAirTimeNeeded)
            .Field("minGroundTimeNeeded", &JointsFrequencyStateCondition::minGroundTimeNeeded);
    }
};

/// How a contact's damage colours a limb.
struct DamageEffectParameters {
    float minCollisionDamageThreshold = 0.0f; // damage measure above which a limb flashes
    float maxCollisionDamage = 1.0f;          // damage measure of the full flash colour
    eng::Color maxDamageColor{1.0f, 0.0f, 0.0f, 1.0f};
    eng::Color normalLimbColor{1.0f, 1.0f, 1.0f, 1.0f};
    eng::Curve colorLerpCurve = eng::Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f); // damage share to colour share

    static void Describe(eng::StructBuilder<DamageEffectParameters>& b) {
        b.Field("minCollisionDamageThreshold", &DamageEffectParameters::minCollisionDamageThreshold)
            .Field("maxCollisionDamage", &DamageEffectParameters::maxCollisionDamage)
            .Field("maxDamageColor", &DamageEffectParameters::maxDamageColor)
            .Field("normalLimbColor", &DamageEffectParameters::normalLimbColor)
            .Field("colorLerpCurve", &DamageEffectParameters::colorLerpCurve);
    }
};

using RigidbodyFunc = std::function<void(eng::RigidBody&)>;
using TransformFunc = std::function<void(eng::Transform&)>;
template <class T> using ComponentFunc = std::function<void(T&)>;

/// The root of a figure's ragdoll: fourteen limbs pulled joint by joint towards the animated twin's
/// pose, with a stiffness that follows how long the figure has been on the ground or in the air. It
/// routes limb damage to whoever owns the figure through its events.
class StickmanPhysicsController : public eng::Component, public IStickmanSkeletonHolder {
    FLIPFALL_COMPONENT(StickmanPhysicsController, eng::Component)
public:
    eng::Ref<IStickmanPhysicsAnimation> animationPhysicsController;        // the driver, set by Initialize
    std::vector<eng::Ref<StickmanPhysicsLimb>> physicsLimbs;               // all fourteen
    std::vector<eng::Ref<StickmanPhysicsLimb>> torqueControllPhysicsLimbs; // those that take rotation torque
    eng::LayerMask groundedLayerMask;                                      // what counts as ground
    PhysicsCharacterOrientation physicsCharacterOrientation = PhysicsCharacterOrientation::right;
    float airTorqueTimeThreshold = 0.5f; // s, read by no rule

    // Limb grabbing.
    bool useAutoGrab = true;         // grabbing enabled on this skeleton
    eng::LayerMask grabMask;         // layers whose colliders can be grabbed
    float grabBreakForce = 0.0f;     // N, a grab joint breaks above it
    float grabBreakTorque = 0.0f;    // N·m
    float grabRadius = 0.0f;         // m, search radius around a grab point
    float autoGrabUpdateRate = 0.0f; // read by no rule
    float lastAutoGrabUpdate = 0.0f; // read by no rule
    float onGrabLostDelay = 0.75f;   // s: after a grab or release, that limb leaves that object alone
    std::vector<GrabLimb> grabLimbs; // the limbs that can grab
    bool lastCanGrabState = false;   // whether the HUD showed the ungrab button at the last step

    // Damage routing.
    CallbackList<const CollisionDamageArgs&, StickmanPhysicsLimb&> OnLimbCollisionDamage;
    CallbackList<const BulletDamageArgs&, StickmanPhysicsLimb&> OnLimbBulletDamage;
    CallbackList<const OtherDamageArgs&, StickmanPhysicsLimb&> OnLimbOtherDamage;
    CallbackList<const eng::Collision&, StickmanPhysicsLimb&, const LimbCollisionDamage&> OnLimbCollision;
    DamageEffectParameters collisionDamageParameters;
    int damageCount = 0;           // read by no rule
    float damageSum = 0.0f;        // read by no rule
    float averageDamageSum = 0.0f; // read by no rule

    // Stiffness.
    std::vector<JointsFrequencyStateCondition> jointsFrequencyConditions; // in priority order

    // Water: with useBuoyancyPhysics, Initialize gives every limb a BuoyantBody with these settings.
    bool useBuoyancyPhysics = false;
    float buoyancyFactor = 0.47f;   // times the lift of the water a limb displaces
    float buoyancyDamper = 0.5f;    // 1/s, a submerged limb's velocity and spin damping
    float buoyancySinking = 0.95f;  // share of a limb under water that already gives the full lift
    eng::Vec3 buoyancyCenterOfMass; // m, limb frame, where the lift acts; zero: the submerged part's centre

    /// What cloning placements does to each limb body when no callback is given: stops it.
    RigidbodyFunc defaultCloneRbFunc = [](eng::RigidBody& rb) {
        rb.SetVelocity({});
        rb.SetAngularVelocity(0.0f);
    };

    bool isGrounded = false;          // a limb touched ground at the last stiffness update
    float lastGroundTouchTime = 0.0f; // s, scaled
    float lastInAirTime = 0.0f;       // s
    float inAirEnterTime = 0.0f;      // s, start of the current airborne spell
    float groundEnterTime = 0.0f;     // s, start of the current grounded spell

    // Optional balancing forces, every physics step.
    bool doSystem = false;
    float force = 0.0f;                                // N
    float upwardForce = 0.0f;                          // N
    float offset = 0.0f;                               // m, along each limb's up axis
    std::vector<eng::Ref<eng::Transform>> followLimbs; // one per physics limb: whose angle turns the pair

    std::vector<std::pair<eng::Ref<eng::SpriteRenderer>, bool>> cachedGraphicsState; // while hidden
    bool isGraphicsShown = true;

    static void Describe(eng::TypeBuilder<StickmanPhysicsController>& t);

    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return physicsLimbs; }

    /// One-time set-up against the driver, which must be a component.
    void Initialize(IStickmanPhysicsAnimation& driver);
    /// Every limb active, at rest, simulated, with the table's mass.
    void InitializePhysics();

    JointsFrequencyState jointsFrequencyState() const { return jointsFrequencyState_; }
    /// A change plays the new state's stiffness clip; the same value does nothing.
    void SetJointsFrequencyState(JointsFrequencyState state);
    void ApplyJointsFrequency();
    /// Per frame: grounded bookkeeping and the stiffness state for the current spell.
    void UpdateJointsFreqency();
    /// `checkType` is "ground" or "air"; default_joint when no condition holds.
    JointsFrequencyState GetJointsFrequencyStateByCondition(float time, std::string_view checkType) const;
    int GetGroundedLimbsCount() const;
    /// True while no ground lies within 2 m of "spine0".
    bool GroundStuntsAllowed();

    /// Per frame: the twin's animated spring and damper into every driven joint.
    void MatchJointsInfo();
    /// Per frame: every driven joint's spring target from the twin.
    void MatchJointsWithAnimation();

    /// N·m about z on the torque limbs: `groundTorque` near the ground, `airTorque` elsewhere.
    void ApplyTorque(float airTorque, float groundTorque);
    /// The same force, `force` N along `direction`, on every limb for the next step.
    void ApplyJumpForce(eng::Vec2 direction, float force);

    void SetKinematic(bool kinematic);
    void SetInterpolation(eng::RigidBodyInterpolation interpolation);
    void VisuallyActivateLimbs(bool active);
    void OnCheckpointReset();
    /// With probability `chance` the figure falls apart at death: a share `keptShare` of its limbs
    /// (rounded half to even) keep their joints, the others, picked at random, lose them. Returns
    /// whether it fell apart.
    bool SplitLimbs(float chance, float keptShare, eng::Random& random);
    void ShowAllGraphics(bool show);

    /// Places every ragdoll limb onto its twin limb; a null callback means defaultCloneRbFunc.
    void CloneLimbsToAnimationLimbs(const RigidbodyFunc& callback = nullptr);
    /// Places every limb of `twin` onto the ragdoll.
    void CloneAnimationLimbsToPhysicsLimbs(const IStickmanSkeletonHolder& twin);
    void ApplyRbFuncToAllLimbs(const RigidbodyFunc& callback);
    template <class T> void UseComponentFunc(const ComponentFunc<T>& callback) {
        for (const eng::Ref<StickmanPhysicsLimb>& limb : physicsLimbs)
            if (limb)
                if (T* c = limb->sceneObject().GetComponent<T>()) callback(*c);
    }
    void StabilizePose() {}

    /// Per frame: frees limbs whose grab joint is gone and lets every free grab limb catch hold of a
    /// grabbable collider around its grab point.
    void StepGrab();
    /// True while any grab limb is in the grab state (also between a release and the next grab step).
    bool isGrabbing() const;
    /// Lets go of everything; a user's release (`backend` false) also hides the ungrab button.
    void Ungrab(bool backend);

    // Damage routing.
    void GetLimbCollisionDamage(const CollisionDamageArgs& args, StickmanPhysicsLimb& limb);
    void GetLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb);
    void GetLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb);

    /// A figure never collides with itself: its limbs overlap at the joints and the two sides share the
    /// plane.
    void OnStart() override;
    void OnCreate() override;
    void OnFixedUpdate() override;

    /// The balancing pair on one body: (0, force + upwardForce) at one end and (0, upwardForce − force)
    /// at the other, the ends lying `offset` m along the limb's up axis turned by `angle` degrees.
    static void AddBalancingForces(eng::RigidBody& body, const eng::Transform& limb, float angle, float force,
                                   float upwardForce, float offset);

private:
    /// Pins a free grab limb onto `candidate`, which the overlap of `found` colliders came from.
    void Grab(GrabLimb& grabLimb, eng::SceneObject& candidate, std::span<eng::Collider* const> found);
    StickmanPhysicsLimb* FindLimb(std::string_view name) const;

    /// A driven hinge and the twin limb whose stiffness it takes.
    struct StiffenedHinge {
        const StickmanSkeletonLimb* twinLimb;
        eng::HingeJoint* joint;
    };
    /// A driven hinge and the twin limb whose turn it follows.
    struct MatchedHinge {
        eng::HingeJoint* joint;
        const eng::Transform* target;
        JointMatchRule rule;
    };
    /// What following the twin touches every step, with its handles looked up into plain pointers: made
    /// again whenever something in the engine was destroyed since (a limb, a hinge or a twin limb may be
    /// gone) or the limb lists changed size, so that a step reads the limbs, hinges and twin transforms
    /// and no handle of theirs.
    struct Following {
        uint64_t destroyCount = UINT64_MAX; // the engine's when made; never yet
        size_t physicsLimbCount = 0;
        size_t connectedLimbCount = 0;
        std::vector<const StickmanPhysicsLimb*> limbs; // the live physics limbs
        std::vector<StiffenedHinge> stiffened;         // in the order of connectedLimbs_
        std::vector<MatchedHinge> matched;             // in the order of physicsLimbs
        bool rulesResolved = false;                    // matched holds every driven hinge
        const eng::Transform* twinSpine0 = nullptr;
    };
    const Following& following() const;

    JointsFrequencyState jointsFrequencyState_ = JointsFrequencyState::weak_3_joint;
    StickmanConnectedLimbs connectedLimbs_;      // twin limb to ragdoll limb, built by Initialize
    std::vector<JointMatchRule> jointMatchRules_; // one per physics limb, found by Initialize
    eng::Ref<eng::Transform> twinSpine0_;         // the twin's "spine0" limb, found by Initialize
    mutable Following following_;
    std::vector<eng::Collider*> overlapScratch_; // for the ground test, kept to avoid allocating
    std::vector<eng::Collider*> grabScratch_;    // for the grab search
};
