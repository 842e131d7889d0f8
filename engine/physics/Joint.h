#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <limits>
#include <vector>

class b2Body;
class b2Joint;
class b2World;

namespace eng {

class PhysicsWorld;
class RigidBody;

/// The bodies that turn with one side of a joint: everything jointed to that side's body without
/// crossing the joint.
struct JointSide {
    enum class Kind : uint8_t {
        Bodies, // the bodies listed
        Held,   // something that does not move: the side counts as infinitely heavy
        Loop,   // the bodies are jointed round to the other side: both sides are one piece
    };
    Kind kind = Kind::Bodies;
    std::vector<b2Body*> bodies;
};

/// Both sides of a joint, as found at a state of the world's joint graph.
struct JointSides {
    uint32_t stamp = 0; // the graph's stamp when they were found; 0 never
    JointSide a;        // the connected body's side
    JointSide b;        // this object's body's side
};

/// Base of the joints. A joint lives on an object with a RigidBody and ties that body to
/// `connectedBody`, or to the world when there is none. It is built before the next physics step (or
/// query) once both bodies exist, and measures its angle and offset from the pose the bodies had then.
/// Joints may be added, changed and removed between steps at any time, contact handlers included.
///
/// A joint whose reaction exceeds `breakForce` or `breakTorque` in a step breaks: every component of its
/// object receives OnJointBreak(the force, N, or the torque, N·m, that broke it) after the step, then the
/// joint component is destroyed.
class Joint : public Component {
    FLIPFALL_COMPONENT(Joint, Component)
public:
    Ref<RigidBody> connectedBody;             // none: held to the world
    Vec2 anchor{};                            // m, in this object's local frame
    bool autoConfigureConnectedAnchor = true; // connectedAnchor = where anchor is, at creation
    Vec2 connectedAnchor{};                   // m, in the connected object's local frame (world when none)
    float breakForce = std::numeric_limits<float>::infinity();  // N
    float breakTorque = std::numeric_limits<float>::infinity(); // N·m
    bool enableCollision = false;                               // the two bodies collide with each other
    bool enablePreprocessing = true; // kept with the joint's data; the solver has no such pass
    float massScale = 1.0f;          // kept with the joint's data; bodies count with their own mass
    float connectedMassScale = 1.0f; // kept with the joint's data, as massScale

    static void Describe(TypeBuilder<Joint>& t);

    /// The body of this joint's object, or none.
    RigidBody* body() const;
    /// Whether the joint exists in the simulation (both bodies there, not broken).
    bool isCreated() const;
    /// Reaction on this object's body at the anchor during the last step: N and N·m.
    Vec2 currentForce() const;
    float currentTorque() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    /// Builds the Box2D joint between `connected` (body A) and `own` (body B) whose anchors meet at the
    /// given world points.
    virtual b2Joint* Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                            Vec2 anchorWorld) = 0;
    /// Before every step while the joint exists: limits, motors and drives.
    virtual void BeforeStep(float dt) { (void)dt; }
    /// Numbers beyond the common ones whose change means the joint must be rebuilt.
    virtual bool BuildSettingsChanged() const { return false; }
    virtual void NoteBuilt() {}

    /// Inertia (kg·m²) a drive of this joint turns about its anchor: the two sides it ties, each the
    /// bodies jointed to it counted as one piece, combined as 1 / (1/I_a + 1/I_b). A side holding
    /// something that does not move counts as infinite. 0 when neither side moves.
    float DriveInertia() const;
    /// The same for a drive along a line: the masses of the two sides, combined (kg).
    float DriveMass() const;
    /// Inertia (kg·m²) of the two bodies alone turning against each other about their centres of mass,
    /// 1 / (1/I_a + 1/I_b). 0 when neither moves.
    float LimbInertia() const;

    b2Joint* joint_ = nullptr;

private:
    friend class PhysicsWorld;

    /// Builds the joint if both bodies exist; false if it cannot yet.
    bool TryCreate();
    void DestroyJoint();
    bool NeedsRebuild() const;

    PhysicsWorld* world_ = nullptr;
    mutable JointSides sides_;
    bool warnedNoBody_ = false;
    // What the joint was built from.
    const void* builtConnected_ = nullptr;
    Vec2 builtAnchor_;
    Vec2 builtConnectedAnchor_;
    bool builtAuto_ = true;
    bool builtCollision_ = false;
};

} // namespace eng
