#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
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
    // remainder rings through the figure as a slow wobble of several degrees. A take-off pushes every
    // limb alike, so the light forearms pull at their elbows and shoulders: with 3 position passes a
    // hinge stands open by up to 12 cm for a few steps, with 8 it closes within the step. The position
    // passes stop as soon as every joint and contact is closed, so a figure at rest costs no more.
    int velocityIterations = 16;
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

private:
    friend class RigidBody;
    friend class Collider;
    friend class Joint;
    friend class Physics;
    friend class Buoyancy;
    struct Callbacks;

    /// Two colliders touching after a step. `a` entered the world first.
    struct ContactPair {
        uint64_t key = 0;
        Ref<Collider> a;
        Ref<Collider> b;
        bool trigger = false;
        Vec2 normal;           // from a to b
        Vec2 impulse;          // N·s on b (−impulse on a)
        Vec2 relativeVelocity; // m/s, b's velocity at the contact minus a's, before the step
        std::array<ContactPoint, Collision::kMaxContacts> points{}; // normals from a to b
        int pointCount = 0;
    };
    enum class EventKind { Begin, Stay, End };
    struct ContactEvent {
        EventKind kind;
        bool ended; // index into ended_ rather than pairs_
        uint32_t index;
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

    /// Pending work and moved transforms; `full` also checks every collider and body setting for changes.
    void Flush(bool full);
    void PushMovedTransforms();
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
    void ApplyMass(PhysicsBody& record);
    void Refilter(Collider& c);
    void RefilterAll();
    void InsertSorted(std::unique_ptr<PhysicsBody> record);
    void RefreshOrder();
    void MarkDescendants(size_t index);
    /// True when the body was moved.
    bool TeleportIfMoved(PhysicsBody& record);
    void OnJointGone(Joint& joint);
    float DriveInertia(b2Joint& joint, bool linear);
    float SideInertia(b2Body& start, const b2Joint& cut, const b2Body& farSide, Vec2 pivot, bool linear);

    void PrepareBodies(float dt);
    void FinishBodies(float dt);
    void WritePose(PhysicsBody& record, Pose pose);
    void ShowInterpolated(bool stepsOwed, float alpha);
    void CollectJointBreaks(float dt);
    void CollectContacts();
    void DeliverJointBreaks();
    void DeliverContacts();
    void Deliver(const ContactPair& pair, EventKind kind);

    bool ShouldCollide(const Collider& a, const Collider& b) const;
    static uint64_t PairKey(uint32_t a, uint32_t b);

    Engine& engine_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Callbacks> callbacks_;
    b2Body* ground_ = nullptr; // static body at the origin, for joints held to the world
    bool reloadGravity_ = false;
    bool flushing_ = false;
    bool orderDirty_ = false;
    float invDt_ = 50.0f; // 1/s of the last step, for joint reactions

    std::vector<std::unique_ptr<PhysicsBody>> bodies_; // parents before children
    std::unordered_map<const SceneObject*, PhysicsBody*> staticBodies_;
    std::vector<RigidBody*> pendingBodies_;
    std::vector<Collider*> pendingColliders_;
    std::vector<Collider*> colliders_; // attached, in order of attachment
    std::vector<Joint*> joints_;       // enabled joints, built or waiting
    uint32_t nextColliderId_ = 1;

    std::array<uint32_t, 32> layerMasks_; // bit b of entry a: layers a and b touch
    std::unordered_set<uint64_t> ignoredPairs_;

    std::vector<ContactPair> pairs_; // touching after the last step, by key
    std::vector<ContactPair> scratchPairs_;
    std::vector<b2Body*> movedScratch_; // bodies placed by code in this flush
    std::vector<ContactPair> ended_;
    std::vector<ContactEvent> events_;
    std::vector<ImpulseRecord> impulses_;
    std::vector<JointBreak> breaks_;
    std::vector<ColliderPiece> pieces_; // scratch
    std::vector<float> key_;            // scratch
    std::vector<Component*> receivers_; // scratch
    std::vector<Collider*> colliderScratch_;
    std::vector<b2Fixture*> fixtureScratch_;
    std::vector<b2Body*> walk_; // scratch
    uint32_t walkStamp_ = 0;
};

} // namespace eng
