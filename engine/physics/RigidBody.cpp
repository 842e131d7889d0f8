/*
 * Gives game code access to a simulated body through two routes. Reads and direct velocity writes
 * go through Body(), which has the world build the record if needed, and they fall back to held
 * values or the transform when no dynamic body is there. Pushes and move targets are only stored
 * in members and flagged through NotePending(), so they take effect at the next step. Box2D works
 * in radians, so angles and angular velocities are converted from or to degrees on the way
 * through.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Box2DSupport.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

using physics::FromB2;
using physics::ToB2;

FLIPFALL_REGISTER_COMPONENT(RigidBody);

namespace {

// False for a null record too, so callers need no separate check before using their fallback.
bool Dynamic(const PhysicsBody* record) {
    return record && record->body->GetType() == b2_dynamicBody;
}

} // namespace

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
    t.Field("mass", &RigidBody::mass, FieldBound::positive)
        .Field("useAutoMass", &RigidBody::useAutoMass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("interpolation", &RigidBody::interpolation)
        .Field("maxAngularVelocity", &RigidBody::maxAngularVelocity)
        .Field("freezeRotation", &RigidBody::freezeRotation)
        .Field("detectCollisions", &RigidBody::detectCollisions)
        .Field("continuousCollision", &RigidBody::continuousCollision)
        .Operation("WakeUp", &RigidBody::WakeUp)
        .Operation("Sleep", &RigidBody::Sleep);
}

void RigidBody::OnEnable() {
    world_ = &PhysicsWorld::Of(engine());
    world_->AddBody(*this);
}

void RigidBody::OnDisable() {
    // world_ stays set after this, so a non-null world_ does not mean the component is on.
    if (world_) world_->RemoveBody(*this);
}

void RigidBody::NotePending() {
    // Without a record there is nothing to flag; the stored amounts stay in this component's
    // members.
    if (body_) body_->pending = true;
}

PhysicsBody* RigidBody::Body() const {
    // The world may hold this body without having built it yet. The enabled check is needed
    // because world_ outlives OnDisable().
    if (!body_ && world_ && IsAlive() && isActiveAndEnabled()) world_->SyncTransforms();
    return body_;
}

Vec2 RigidBody::velocity() const {
    const PhysicsBody* record = Body();
    return Dynamic(record) ? FromB2(record->body->GetLinearVelocity()) : heldVelocity_;
}

void RigidBody::SetVelocity(Vec2 v) {
    PhysicsBody* record = Body();
    if (Dynamic(record))
        record->body->SetLinearVelocity(ToB2(v));
    else
        heldVelocity_ = v;
}

float RigidBody::angularVelocity() const {
    const PhysicsBody* record = Body();
    // Both sources are in radians per second, so one conversion serves either branch.
    return (Dynamic(record) ? record->body->GetAngularVelocity() : heldAngularVelocity_) * kRad2Deg;
}

void RigidBody::SetAngularVelocity(float degreesPerSecond) {
    PhysicsBody* record = Body();
    if (Dynamic(record))
        record->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    else
        heldAngularVelocity_ = degreesPerSecond * kDeg2Rad;
}

Vec2 RigidBody::position() const {
    const PhysicsBody* record = Body();
    return record ? FromB2(record->body->GetPosition()) : transform().position().xy();
}

float RigidBody::rotation() const {
    const PhysicsBody* record = Body();
    return record ? record->body->GetAngle() * kRad2Deg : transform().angle();
}

void RigidBody::SetPosition(Vec2 p) {
    // The plane has no depth, so the object's own z is carried over.
    transform().SetPosition(Vec3{p, transform().position().z});
    // Syncing now lets a position() call right after this see the new place.
    if (world_) world_->SyncTransforms();
}

void RigidBody::SetRotation(float degrees) {
    transform().SetRotation(Rotation{degrees});
    if (world_) world_->SyncTransforms();
}

Vec2 RigidBody::centerOfMass() const {
    const PhysicsBody* record = Body();
    if (record && record->body->GetType() == b2_dynamicBody) return FromB2(record->body->GetLocalCenter());
    return hasCustomCenterOfMass_ ? customCenterOfMass_ : Vec2{};
}

Vec2 RigidBody::worldCenterOfMass() const {
    const PhysicsBody* record = Body();
    if (record && record->body->GetType() == b2_dynamicBody) return FromB2(record->body->GetWorldCenter());
    // Turns the local offset into world axes: position (2, 3), rotation 90 and local centre (1, 0)
    // give (2, 4).
    return position() + Rotate(centerOfMass(), rotation());
}

void RigidBody::SetCenterOfMass(Vec2 local) {
    // Stored before Body() is called; with no body the value simply waits here.
    hasCustomCenterOfMass_ = true;
    customCenterOfMass_ = local;
    if (PhysicsBody* record = Body()) world_->ApplyMass(*record);
}

void RigidBody::ResetCenterOfMass() {
    hasCustomCenterOfMass_ = false;
    if (PhysicsBody* record = Body()) world_->ApplyMass(*record);
}

float RigidBody::simulatedMass() const {
    const PhysicsBody* record = Body();
    return Dynamic(record) ? record->body->GetMass() : 0.0f;
}

float RigidBody::inertia() const {
    const PhysicsBody* record = Body();
    if (!Dynamic(record)) return 0.0f;
    const b2Body* b = record->body;
    // Box2D reports inertia about the body's origin, so the parallel axis term is taken off: 20
    // with mass 2 and centre (3, 0) gives 20 - 2 * 9 = 2.
    return b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
}

Vec2 RigidBody::GetPointVelocity(Vec2 worldPoint) const {
    const PhysicsBody* record = Body();
    if (!Dynamic(record)) return heldVelocity_;
    return FromB2(record->body->GetLinearVelocityFromWorldPoint(ToB2(worldPoint)));
}

void RigidBody::AddForce(Vec2 force, ForceMode mode) {
    if (isKinematic) return;
    NotePending();
    switch (mode) {
    case ForceMode::Force:
        force_ += force;
        break;
    case ForceMode::Acceleration:
        acceleration_ += force;
        break;
    case ForceMode::Impulse:
        impulse_ += force;
        break;
    case ForceMode::VelocityChange:
        velocityChange_ += force;
        break;
    }
}

void RigidBody::AddForceAtPosition(Vec2 force, Vec2 at, ForceMode mode) {
    if (isKinematic) return;
    AddForce(force, mode);
    // Lever arm cross force: (0, 10) applied 2 m to the right of the centre gives +20,
    // counter-clockwise.
    const float moment = Cross(at - worldCenterOfMass(), force);
    // The mass-free modes push like a force of mass × amount: the turn they cause depends on the body.
    const float m = simulatedMass() > 0.0f ? simulatedMass() : mass;
    switch (mode) {
    case ForceMode::Force:
        torque_ += moment;
        break;
    case ForceMode::Acceleration:
        // Goes into torque_, not angularAcceleration_, because the moment still has to be divided
        // by the inertia. A moment of 20 with mass 3 adds 60.
        torque_ += moment * m;
        break;
    case ForceMode::Impulse:
        angularImpulse_ += moment;
        break;
    case ForceMode::VelocityChange:
        angularImpulse_ += moment * m;
        break;
    }
}

void RigidBody::AddTorque(float torque, ForceMode mode) {
    if (isKinematic) return;
    NotePending();
    switch (mode) {
    case ForceMode::Force:
        torque_ += torque;
        break;
    case ForceMode::Acceleration:
        // Callers give degrees, the sum is kept in radians: 180 adds about 3.14.
        angularAcceleration_ += torque * kDeg2Rad;
        break;
    case ForceMode::Impulse:
        angularImpulse_ += torque;
        break;
    case ForceMode::VelocityChange:
        angularVelocityChange_ += torque * kDeg2Rad;
        break;
    }
}

void RigidBody::AddExplosionForce(float explosionForce, Vec2 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    const Vec2 center = worldCenterOfMass();
    const float distance = (center - explosionPosition).Length();
    // A radius of zero or less skips both this cutoff and the division below.
    if (explosionRadius > 0.0f && distance >= explosionRadius) return;
    // Force 100 at distance 2.5 with radius 10 is scaled by 0.75 to 75.
    const float falloff = explosionRadius > 0.0f ? 1.0f - distance / explosionRadius : 1.0f;
    // Only the direction uses the lowered origin; the falloff keeps the true distance. Blast at
    // (0, 0), centre (3, 0) and modifier 4 give (0.6, 0.8).
    Vec2 direction = (center - (explosionPosition - Vec2{0.0f, upwardsModifier})).Normalized();
    // A centre exactly on the lowered origin has no direction, so it is pushed straight up.
    if (direction == Vec2{}) direction = {0.0f, 1.0f};
    AddForce(direction * (explosionForce * falloff), mode);
}

void RigidBody::MovePosition(Vec2 p) {
    // Unlike forces, targets do not add up: a later call before the step replaces the earlier one.
    hasMovePosition_ = true;
    movePosition_ = p;
    NotePending();
}

void RigidBody::MoveRotation(float degrees) {
    hasMoveRotation_ = true;
    moveRotation_ = degrees;
    NotePending();
}

void RigidBody::WakeUp() {
    if (PhysicsBody* record = Body()) record->body->SetAwake(true);
}

void RigidBody::Sleep() {
    if (PhysicsBody* record = Body()) record->body->SetAwake(false);
}

bool RigidBody::IsSleeping() const {
    const PhysicsBody* record = Body();
    // Having no body counts as not sleeping.
    return record && !record->body->IsAwake();
}

Pose RigidBody::previousPose() const {
    // Reads body_ directly instead of Body(), so asking for a pose never triggers a sync.
    return body_ ? body_->previousPose : previousPose_;
}

Pose RigidBody::currentPose() const {
    return body_ ? body_->currentPose : currentPose_;
}

Pose RigidBody::InterpolatedPose(float alpha) const {
    const float t = Clamp01(alpha);
    const Pose previous = previousPose(), current = currentPose();
    // Angles are not wrapped, so a plain blend follows the real turn: 350 to 370 at 0.5 gives 360.
    return {Lerp(previous.position, current.position, t), Lerp(previous.angle, current.angle, t)};
}

} // namespace eng
