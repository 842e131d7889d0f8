#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSetting.h"

#include <array>

namespace eng {

class PhysicsWorld;
struct PhysicsBody;

/// How AddForce, AddForceAtPosition and AddTorque read their amount.
enum class ForceMode {
    Force,          // N (N·m for torque), spread over the next step; mass matters
    Acceleration,   // m/s² (deg/s² for torque) over the next step; mass does not matter
    Impulse,        // N·s (N·m·s), at once at the next step; mass matters
    VelocityChange, // m/s (deg/s), at once at the next step; mass does not matter
};

/// Whether the transform shows the simulated pose or one between the last two steps.
enum class RigidBodyInterpolation { None, Interpolate };

template <> struct EnumNames<ForceMode> {
    static constexpr std::array<std::pair<ForceMode, const char*>, 4> entries{
        {{ForceMode::Force, "Force"},
         {ForceMode::Acceleration, "Acceleration"},
         {ForceMode::Impulse, "Impulse"},
         {ForceMode::VelocityChange, "VelocityChange"}}};
};

template <> struct EnumNames<RigidBodyInterpolation> {
    static constexpr std::array<std::pair<RigidBodyInterpolation, const char*>, 2> entries{
        {{RigidBodyInterpolation::None, "None"}, {RigidBodyInterpolation::Interpolate, "Interpolate"}}};
};

/// A placement in the plane.
struct Pose {
    Vec2 position;      // m, world
    float angle = 0.0f; // degrees, counter-clockwise, not wrapped
};

/// A simulated body. Its shape is the colliders on its object and on child objects that have no body of
/// their own; the body is built from them lazily, before the next physics step (or query). Angles and
/// angular velocities are in degrees and degrees per second at this interface, as everywhere in the
/// engine.
///
/// The transform: after every step it shows the body's pose. With interpolation on it shows, outside the
/// physics steps (every-frame steps, routines, drawing), the pose between the last two steps that the
/// scaled clock has reached, one step behind the simulation; inside the steps (OnFixedUpdate, contact
/// handlers) it shows the simulated pose. `position()` and `rotation()` always read the simulated pose.
/// Moving the transform by code teleports the body before the next step.
///
/// Forces, torques and impulses added between steps add up until the next step and are cleared after it,
/// so a torque added every frame at a low time scale adds up over the frames before the step.
class RigidBody final : public Component {
    FLIPFALL_COMPONENT(RigidBody, Component)
public:
    // Settings built into the simulated body (PhysicsSetting); a change takes effect at the next step.
    PhysicsSetting<float> mass{world_, 1.0f};         // kg
    PhysicsSetting<bool> useAutoMass{world_, false};  // mass from the colliders' densities and areas
    PhysicsSetting<float> drag{world_, 0.0f};         // 1/s, linear velocity damping
    PhysicsSetting<float> angularDrag{world_, 0.05f}; // 1/s, angular velocity damping
    PhysicsSetting<bool> useGravity{world_, true};
    /// Moved only by code (MovePosition/MoveRotation), pushes dynamic bodies.
    PhysicsSetting<bool> isKinematic{world_, false};
    PhysicsSetting<RigidBodyInterpolation> interpolation{world_, RigidBodyInterpolation::None};
    PhysicsSetting<float> maxAngularVelocity{world_,
                                             2864.79f}; // deg/s (50 rad/s); the body never spins faster
    PhysicsSetting<bool> freezeRotation{world_, false}; // the simulation never turns the body
    /// False: its colliders touch nothing (triggers included).
    PhysicsSetting<bool> detectCollisions{world_, true};
    /// Sweeps against other moving bodies too (fast, small bodies).
    PhysicsSetting<bool> continuousCollision{world_, false};

    static void Describe(TypeBuilder<RigidBody>& t);

    // The simulated state.
    Vec2 velocity() const; // m/s
    void SetVelocity(Vec2 metresPerSecond);
    float angularVelocity() const; // deg/s, counter-clockwise
    void SetAngularVelocity(float degreesPerSecond);
    Vec2 position() const;  // m, the object's origin
    float rotation() const; // degrees, not wrapped
    /// Teleports the body (and its transform); the velocity is kept.
    void SetPosition(Vec2 position);
    void SetRotation(float degrees);
    /// Centre of mass in the object's local frame (m, unscaled axes), computed from the colliders unless set.
    Vec2 centerOfMass() const;
    Vec2 worldCenterOfMass() const;
    void SetCenterOfMass(Vec2 local);
    void ResetCenterOfMass();
    /// The mass the simulation uses, kg (the colliders' with useAutoMass; 0 while kinematic).
    float simulatedMass() const;
    /// Rotational inertia about the centre of mass, kg·m² (0 while kinematic).
    float inertia() const;
    /// Velocity of the body at a world point, m/s.
    Vec2 GetPointVelocity(Vec2 worldPoint) const;

    // Forces; kinematic bodies ignore them.
    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    /// A force at a world point: also turns the body about its centre of mass.
    void AddForceAtPosition(Vec2 force, Vec2 position, ForceMode mode = ForceMode::Force);
    /// Counter-clockwise; N·m for Force (see ForceMode for the others).
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);
    /// A push away from `explosionPosition` shifted down by `upwardsModifier` (m), so that a positive
    /// modifier also lifts; falls off linearly from full at the centre to nothing at `explosionRadius`
    /// (distance to the centre of mass). A radius of 0 pushes with full force at any distance.
    void AddExplosionForce(float explosionForce, Vec2 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    /// Kinematic bodies travel to the target during the next step (pushing what is in the way); a
    /// dynamic body is teleported there before it.
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    /// The pose a share `alpha` (0-1) of the way from the previous step's pose to the last step's.
    Pose InterpolatedPose(float alpha) const;
    Pose previousPose() const;
    Pose currentPose() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Joint;

    /// The body, built if it is still pending; none while the component is off.
    PhysicsBody* Body() const;
    /// Something was added for the next step to apply.
    void NotePending();

    PhysicsWorld* world_ = nullptr;
    PhysicsBody* body_ = nullptr;

    // Added since the last step, applied at the next one.
    Vec2 force_;                         // N
    Vec2 acceleration_;                  // m/s²
    Vec2 impulse_;                       // N·s
    Vec2 velocityChange_;                // m/s
    float torque_ = 0.0f;                // N·m
    float angularAcceleration_ = 0.0f;   // rad/s²
    float angularImpulse_ = 0.0f;        // N·m·s
    float angularVelocityChange_ = 0.0f; // rad/s
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vec2 movePosition_;         // m
    float moveRotation_ = 0.0f; // degrees
    bool moving_ = false;       // a kinematic move is under way in this step

    // Velocity held while there is no body or the body is kinematic.
    Vec2 heldVelocity_;                // m/s
    float heldAngularVelocity_ = 0.0f; // rad/s

    bool hasCustomCenterOfMass_ = false;
    Vec2 customCenterOfMass_;

    // Settings the body was last given.
    struct Applied {
        float mass = -1.0f;
        bool useAutoMass = false;
        float drag = -1.0f;
        float angularDrag = -1.0f;
        bool useGravity = true;
        bool isKinematic = false;
        bool freezeRotation = false;
        bool detectCollisions = true;
        bool continuousCollision = false;
    } applied_;

    // The last two steps' poses while there is no body; the body's record keeps them while there is.
    Pose previousPose_;
    Pose currentPose_;
};

} // namespace eng
