#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class b2Body;
class b2Contact;
class b2Fixture;
class b2Joint;
class b2World;

namespace eng {

class Joint;
class RigidBody;

/// The world's record of one Box2D body: a RigidBody's, or the static body of an object whose
/// colliders have no RigidBody above them.
struct PhysicsBody {
    b2Body* body = nullptr;
    SceneObject* object = nullptr;
    Transform* transform = nullptr; // the object's, read and written every step
    RigidBody* rigidBody = nullptr; // none for a static body
    int colliderCount = 0;
    int depth = 0;           // in the hierarchy: parents are written to their transforms first
    Vec2 shownPosition;      // m, what the transform showed when last read or written
    float shownAngle = 0.0f; // degrees
    float shownZ = 0.0f;     // the transform's drawing depth, kept when the pose is written
    bool massDirty = true;
    uint32_t visit = 0;              // last walk over the joint graph that reached it
    bool hasBodyDescendants = false; // a non-static record with other records below it in the hierarchy
    bool forceWrite = false;         // an ancestor was written: write this one too
    // Just before the step, for contact reports.
    Vec2 preVelocity;                // m/s
    Vec2 preCenter;                  // m, world centre of mass
    float preAngularVelocity = 0.0f; // rad/s
    float spinImpulse = 0.0f; // N·m·s of this step's torque that turns its jointed piece (TurnPieces)
    // A RigidBody's state that every step reads and writes, kept here rather than in the component so that
    // a step over thousands of bodies reads one place of each where it can. The settings are copies of the
    // component's, taken whenever a setting changed.
    float maxSpin = 0.0f;           // rad/s, the component's spin limit
    bool interpolate = false;       // the component shows poses between steps
    bool showsInterpolated = false; // the transform holds an interpolated pose
    bool pending = true;            // forces, impulses or moves added for the next step
    Pose previousPose;              // of the last two steps
    Pose currentPose;
};

/// The engine's physics: owns the Box2D world and runs it in the engine's fixed steps. Each step:
/// bodies, colliders and joints added or changed since the last step are built, transforms moved by
/// code are pushed to their bodies, forces added since the last step are applied, joint drives are set,
/// Box2D steps once with the fixed step of the engine's clock, every body's pose is written to its
/// transform, breaking joints and contacts are collected; after the step (AfterPhysicsStep) joint
/// breaks, then contact and trigger reports are delivered in a fixed order (by the pair of colliders,
/// in the order they entered the world). No game code runs inside Box2D's step, so handlers may
/// destroy objects, add forces, joints and bodies freely.
///
/// The world does its bookkeeping on change, not every step: body and collider settings, shapes,
/// layers and the hierarchy are looked at again only after one of them changed (PhysicsSetting,
/// Transform::Watch); a joint's sides are found again only when the joints or the bodies' kinds change.
/// A pair of colliders is followed from step to step only while an object on either side has a
/// component that overrides a contact (or trigger) handler, and a report is built, and delivered, only
/// for the handlers overridden. An end report names the other collider and how fast the two part, with
/// no contact points and no impulse: they no longer touch.
///
/// Gravity comes from the scene settings at every scene load (−9.81 m/s² down unless the scene says
/// otherwise) and may be changed in between. A 32×32 layer matrix and per-pair exceptions decide
/// which colliders touch; every pair of layers touches by default.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The engine's world, added on first use.
    static PhysicsWorld& Of(Engine& engine);
    static PhysicsWorld* Find(const Engine& engine);

    Vec2 gravity() const; // m/s²
    void SetGravity(Vec2 metresPerSecond2);
    // Solver passes per step. A figure is a chain of thirteen driven hinges on light limbs; with fewer
    // than about 16 velocity passes the drives of a stiff chain are left half solved each step and the
    // remainder rings through the figure as a slow wobble of several degrees; at 32 a flying figure
    // follows its twin's stunts a fifth closer again (StuntLab: a median rms error of 7.2 degrees
    // against 8.9 at 16). A take-off pushes every limb alike, so the light forearms pull at their
    // elbows and shoulders: with 3 position passes a hinge stands open by up to 12 cm for a few steps,
    // with 8 it closes within the step. The position passes stop as soon as every joint and contact is
    // closed, so a figure at rest costs no more.
    int velocityIterations = 32;
    int positionIterations = 8;

    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

    /// How far (0-1) the scaled clock has run from the last step towards the next one.
    float interpolationAlpha() const;
    /// Builds pending bodies, colliders and joints and pushes transforms moved by code to their bodies.
    void SyncTransforms();

    int bodyCount() const { return int(bodies_.size()); }
    int colliderCount() const { return int(colliders_.size()); }
    int jointCount() const;

    // For the physics module's own sources.
    b2World& box2d() { return *world_; }

    /// One collider's outline in world space, for the debug view.
    struct ColliderOutline {
        std::vector<Vec2> corners; // a polygon, or empty for a circle
        Vec2 center;               // m, of a circle
        float radius = 0.0f;       // m, of a circle
        bool trigger = false;
        bool dynamic = false; // moved by forces (else static or kinematic)
        bool awake = false;
    };
    /// Calls `visit` for every collider shape in the world.
    void VisitColliderOutlines(const std::function<void(const ColliderOutline&)>& visit) const;
    std::vector<b2Fixture*>& fixtureScratch() { return fixtureScratch_; }

    // EngineSystem.
    void BeginFrame() override;
    void PhysicsStep(float dt) override;
    void AfterPhysicsStep() override;
    void OnSceneUnloaded() override;
    void OnObjectChanged(SceneObject& object) override;

private:
    friend class RigidBody;
    friend class Collider;
    friend class Joint;
    friend class Physics;
    friend class Buoyancy;
    struct Callbacks;

    /// Two colliders touching after a step whose objects listen to contacts or triggers, by the ids of
    /// the two (the lower one first, "a").
    struct TouchingPair {
        uint64_t key = 0;
        bool trigger = false;
    };
    /// A Box2D contact touching after a step; a compound collider (a capsule is three fixtures) makes
    /// several for one pair of colliders.
    struct TouchingContact {
        uint64_t key;
        b2Contact* contact;
        bool sensor; // either fixture is a trigger's
    };
    /// A Box2D contact that touches, in the list of them the world keeps from Box2D's begin and end
    /// callbacks, in the order of Box2D's own contact list.
    struct TouchNode {
        TouchingContact touch;
        int32_t prev = -1; // index in touchNodes_, -1 at the ends
        int32_t next = -1;
    };
    /// What a contact report tells, from a to b.
    struct ContactReport {
        Vec2 impulse;          // N·s on b (−impulse on a)
        Vec2 relativeVelocity; // m/s, b's velocity at the contact minus a's, before the step
        std::array<ContactPoint, Collision::kMaxContacts> points{}; // normals from a to b
        int pointCount = 0;
    };
    enum class EventKind { Begin, Stay, End };
    struct ContactEvent {
        EventKind kind;
        bool trigger;
        uint64_t key;
        int report; // index into reports_; -1 for triggers
    };
    struct JointBreak {
        Ref<Joint> joint;
        float amount; // N or N·m
    };
    struct ImpulseRecord {
        const b2Contact* contact;
        float normalImpulse; // N·s, summed over the contact's points
    };

    // Components report in and out.
    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ForgetCollider(Collider& c);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    uint32_t IdOf(Collider& c);
    b2Body* groundBody() { return ground_; }

    /// Pending work and moved transforms; `full` also applies changed settings, shapes, layers and
    /// parents (only when one has changed since the last time).
    void Flush(bool full);
    /// Asks to hear of changes to `from`'s and its ancestors' scale, parent and layer, and to count
    /// their moves (Transform::poseChanges).
    static void WatchHierarchy(Transform& from);
    /// Asks to hear of every change to the transforms a collider's fixtures are built from.
    static void WatchShape(const Collider& c, const PhysicsBody& owner);
    friend void NotePhysicsSettingChanged(PhysicsWorld* world);
    /// Places the bodies whose transforms were moved by code; `hierarchyChecked`: the transforms above
    /// the bodies were just watched anew, look at every one.
    void PushMovedTransforms(bool hierarchyChecked);
    void CreateBody(RigidBody& rb);
    void DestroyBody(PhysicsBody& record);
    PhysicsBody* OwnerFor(Collider& c);
    PhysicsBody& StaticBodyFor(SceneObject& object);
    void Attach(Collider& c, PhysicsBody& owner);
    void Detach(Collider& c);
    void BuildFixtures(Collider& c, PhysicsBody& owner);
    void ShapeKeyOf(const Collider& c, const PhysicsBody& owner, std::vector<float>& key) const;
    void CheckColliders();
    void ApplySettings(RigidBody& rb);
    /// Copies the settings a step reads into the body's record.
    void CopyStepSettings(PhysicsBody& record);
    void ApplyMass(PhysicsBody& record);
    void Refilter(Collider& c);
    void RefilterAll();
    /// Asks the memory for what a walk over bodies_ reads of the records a few places after `index`.
    void PrefetchAhead(size_t index) const;
    /// The same for a walk over joints_.
    void PrefetchJointAhead(size_t index) const;
    void InsertSorted(std::unique_ptr<PhysicsBody> record);
    void RefreshOrder();
    void MarkDescendants(size_t index);
    /// True when the body was moved.
    bool TeleportIfMoved(PhysicsBody& record);
    void OnJointGone(Joint& joint);
    float DriveInertia(const Joint& joint, bool linear);
    /// The bodies reached from `start` over joints other than `cut`, in the order they are added up.
    JointSide FindSide(b2Body& start, const b2Joint& cut, const b2Body& farSide);
    /// kg·m² about `pivot` (kg when `linear`); infinite for a held side.
    static float SideInertia(const JointSide& side, Vec2 pivot, bool linear);
    /// A joint was made or went, or a body began or ceased to be dynamic: the joints' sides are found
    /// again before their next drive.
    void JointGraphChanged() { ++jointGraphStamp_; }

    void PrepareBodies(float dt);
    /// Applies the forces, impulses and moves added to a dynamic body since the last step.
    void ApplyAdded(RigidBody& rb, PhysicsBody& record, float dt);
    /// Turns each jointed piece by the torques its bodies could not take alone, as one rigid turn.
    void TurnPieces(float dt);
    void FinishBodies(float dt);
    void WritePose(PhysicsBody& record, Pose pose);
    void ShowInterpolated(bool stepsOwed, float alpha);
    void CollectJointBreaks(float dt);
    /// Box2D's begin and end of a contact's touching, and the end of a touching contact destroyed.
    void OnTouchBegin(b2Contact& contact);
    void OnTouchEnd(b2Contact& contact);
    void CollectContacts();
    /// The handlers the objects a collider reports to override: its own object's and its body's.
    static uint32_t ListenersOf(const Collider& c);
    /// The handler that receives an event of that kind.
    static uint32_t HandlerOf(EventKind kind, bool trigger);
    /// Builds the report of a pair from its touching contacts [first, last) of touching_.
    int BuildReport(size_t first, size_t last, Collider& a, Collider& b);
    int BuildEndReport(Collider& a, Collider& b);
    float ImpulseOf(const b2Contact* contact);
    Collider* ColliderById(uint32_t id) const {
        return id < collidersById_.size() ? collidersById_[id] : nullptr;
    }
    void DeliverJointBreaks();
    void DeliverContacts();
    void Deliver(const ContactEvent& event);

    bool ShouldCollide(const Collider& a, const Collider& b) const;
    static uint64_t PairKey(uint32_t a, uint32_t b);

    Engine& engine_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Callbacks> callbacks_;
    b2Body* ground_ = nullptr; // static body at the origin, for joints held to the world
    bool reloadGravity_ = false;
    bool flushing_ = false;
    bool settingsChanged_ = true; // a setting, shape, layer or parent changed since the last check
    bool orderDirty_ = false;
    bool interpolationInUse_ = false; // a body may interpolate or show an interpolated pose
    float invDt_ = 50.0f;             // 1/s of the last step, for joint reactions

    std::vector<std::unique_ptr<PhysicsBody>> bodies_; // parents before children
    std::unordered_map<const SceneObject*, PhysicsBody*> staticBodies_;
    std::vector<RigidBody*> pendingBodies_;
    std::vector<Collider*> pendingColliders_;
    std::vector<Collider*> colliders_; // attached, in order of attachment
    std::vector<Joint*> joints_;       // enabled joints, built or waiting
    uint32_t nextColliderId_ = 1;

    std::array<uint32_t, 32> layerMasks_; // bit b of entry a: layers a and b touch
    std::unordered_set<uint64_t> ignoredPairs_;

    std::vector<Collider*> collidersById_;  // by id; none while a collider is off or gone
    std::vector<TouchingPair> pairs_;       // touching after the last step, by key
    std::vector<TouchingPair> newPairs_;    // scratch
    std::vector<TouchingContact> touching_; // scratch, by key
    // Every touching contact, kept as Box2D begins and ends them, so that a step reads these instead of
    // walking Box2D's list of every contact, most of which only have their bounding boxes overlapping.
    std::vector<TouchNode> touchNodes_;
    std::vector<int32_t> freeTouchNodes_;
    std::unordered_map<const b2Contact*, int32_t> touchNodeOf_;
    int32_t touchHead_ = -1;
    int32_t touchTail_ = -1;
    std::vector<ContactReport> reports_;    // of this step's events
    std::vector<ContactEvent> events_;
    std::vector<ImpulseRecord> impulses_; // every contact the solver reported in the step
    bool impulsesSorted_ = false;
    std::vector<b2Body*> movedScratch_; // bodies placed by code in this flush
    std::vector<Joint*> breakable_; // built joints of this step with a finite break force or torque
    std::vector<JointBreak> breaks_;
    std::vector<ColliderPiece> pieces_; // scratch
    std::vector<float> key_;            // scratch
    std::vector<Component*> receivers_; // scratch
    std::vector<Collider*> colliderScratch_;
    std::vector<b2Fixture*> fixtureScratch_;
    std::vector<b2Body*> walk_;  // scratch
    std::vector<b2Body*> piece_; // scratch
    uint64_t posesSeen_ = UINT64_MAX; // Transform::poseChanges() when bodies and transforms last agreed
    uint32_t walkStamp_ = 0;
    uint32_t jointGraphStamp_ = 1;
};

} // namespace eng
