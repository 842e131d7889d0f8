/*
 * Ties a joint component to the Box2D joint that carries it out. Enabling registers the component
 * with the physics world; TryCreate finds the two bodies, places the anchors and has the
 * subclass's Create build the joint, then records the settings used. NeedsRebuild compares that
 * record with the current fields. The force, torque and inertia queries read zero while joint_ is
 * null, the state DestroyJoint restores.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Box2DSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

using physics::FromB2;
using physics::ToB2;

FLIPFALL_REGISTER_COMPONENT(Joint);

namespace {

/// A point of an object's local frame (scaled) in the frame of the object's body (unscaled).
Vec2 ObjectToBody(const Transform& t, Vec2 local) {
    // Only position and rotation are undone, so the scale stays in: at scale 2 and a 90° turn,
    // local (1, 0) lies (0, 2) from the position and turns back to (2, 0).
    return Rotate(t.TransformPoint(Vec3{local}).xy() - t.position().xy(), -t.angle());
}

/// The reverse of ObjectToBody.
Vec2 BodyToObject(const Transform& t, Vec2 bodyLocal) {
    return t.InverseTransformPoint(Vec3{t.position().xy() + Rotate(bodyLocal, t.angle())}).xy();
}

} // namespace

void Joint::Describe(TypeBuilder<Joint>& t) {
    t.Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
        .Field("connectedAnchor", &Joint::connectedAnchor)
        .Field("breakForce", &Joint::breakForce)
        .Field("breakTorque", &Joint::breakTorque)
        .Field("enableCollision", &Joint::enableCollision)
        .Field("enablePreprocessing", &Joint::enablePreprocessing)
        .Field("massScale", &Joint::massScale)
        .Field("connectedMassScale", &Joint::connectedMassScale);
}

void Joint::OnEnable() {
    world_ = &PhysicsWorld::Of(engine());
    world_->AddJoint(*this);
}

void Joint::OnDisable() {
    if (world_) world_->RemoveJoint(*this);
}

RigidBody* Joint::body() const {
    return sceneObject().GetComponent<RigidBody>();
}

bool Joint::isCreated() const {
    // A query can come before the joint is built, so an enabled component has the world sync first
    // and then reads joint_ again.
    if (!joint_ && world_ && IsAlive() && isActiveAndEnabled()) world_->SyncTransforms();
    return joint_ != nullptr;
}

Vec2 Joint::currentForce() const {
    // Box2D stores the impulse of the last step; times the inverse step length it becomes a force.
    return joint_ && world_ ? FromB2(joint_->GetReactionForce(world_->invDt_)) : Vec2{};
}

float Joint::currentTorque() const {
    return joint_ && world_ ? joint_->GetReactionTorque(world_->invDt_) : 0.0f;
}

float Joint::DriveInertia() const {
    return joint_ && world_ ? world_->DriveInertia(*this, false) : 0.0f;
}

float Joint::DriveMass() const {
    return joint_ && world_ ? world_->DriveInertia(*this, true) : 0.0f;
}

float Joint::LimbInertia() const {
    if (!joint_) return 0.0f;
    auto inverse = [](const b2Body& b) {
        // A body that is not dynamic cannot be turned by the joint, so it adds no inverse inertia
        // and the other limb's value stands alone.
        if (b.GetType() != b2_dynamicBody) return 0.0f;
        // Box2D gives the inertia about the body's origin; taking off m·c² moves it to the centre
        // of mass. An inertia of 5 with mass 2 and the centre 1 m away leaves 3.
        const float central = b.GetInertia() - b.GetMass() * b2Dot(b.GetLocalCenter(), b.GetLocalCenter());
        return central > 0.0f ? 1.0f / central : 0.0f;
    };
    const float sum = inverse(*joint_->GetBodyA()) + inverse(*joint_->GetBodyB());
    // Inertias 3 and 6 combine to 1 / (1/3 + 1/6) = 2, less than either alone.
    return sum > 0.0f ? 1.0f / sum : 0.0f;
}

bool Joint::TryCreate() {
    RigidBody* own = body();
    if (!own || !own->isActiveAndEnabled() || !own->body_) {
        if (!own && !warnedNoBody_) {
            Log::Warning("Joint on '" + sceneObject().Path() + "' waits for a RigidBody on its object");
            warnedNoBody_ = true;
        }
        return false;
    }
    b2Body* other = world_->groundBody();
    const Transform* otherTransform = nullptr;
    // A handle that is set but has no usable body makes the attempt fail, rather than tying the
    // joint to the ground body.
    if (connectedBody.Raw()) {
        RigidBody* connected = connectedBody.Get();
        if (!connected || !connected->isActiveAndEnabled() || !connected->body_) return false;
        other = connected->body_->body;
        otherTransform = &connected->transform();
    }
    b2Body* mine = own->body_->body;
    if (other == mine) {
        if (!warnedNoBody_)
            Log::Warning("Joint on '" + sceneObject().Path() + "' is connected to its own body");
        warnedNoBody_ = true;
        return false;
    }
    // Anchors are placed on the simulated bodies: the transforms may show an interpolated pose.
    const Vec2 anchorWorld = FromB2(mine->GetWorldPoint(ToB2(ObjectToBody(transform(), anchor))));
    Vec2 connectedWorld;
    if (autoConfigureConnectedAnchor) {
        connectedWorld = anchorWorld;
        const Vec2 onOther = FromB2(other->GetLocalPoint(ToB2(anchorWorld)));
        // Written back in the connected object's scaled frame, or in the ground body's own frame
        // when there is no such object.
        connectedAnchor = otherTransform ? BodyToObject(*otherTransform, onOther) : onOther;
    } else {
        const Vec2 onOther =
            otherTransform ? ObjectToBody(*otherTransform, connectedAnchor) : connectedAnchor;
        connectedWorld = FromB2(other->GetWorldPoint(ToB2(onOther)));
    }
    joint_ = Create(world_->box2d(), *other, *mine, connectedWorld, anchorWorld);
    if (!joint_) return false;
    world_->JointGraphChanged();
    // Lets code holding only the Box2D joint find its component again.
    joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    builtConnected_ = connectedBody.Raw();
    builtAnchor_ = anchor;
    builtConnectedAnchor_ = connectedAnchor;
    builtAuto_ = autoConfigureConnectedAnchor;
    builtCollision_ = enableCollision;
    // Subclasses record their own settings here, which BuildSettingsChanged later compares.
    NoteBuilt();
    return true;
}

void Joint::DestroyJoint() {
    if (joint_) {
        world_->box2d().DestroyJoint(joint_);
        world_->JointGraphChanged();
    }
    joint_ = nullptr;
}

bool Joint::NeedsRebuild() const {
    // Only the addresses are compared; neither is followed.
    if (static_cast<const void*>(connectedBody.Raw()) != builtConnected_) return true;
    if (anchor != builtAnchor_ || autoConfigureConnectedAnchor != builtAuto_ ||
        enableCollision != builtCollision_)
        return true;
    // In automatic mode connectedAnchor is a result of TryCreate, so a change to it calls for no
    // rebuild.
    if (!autoConfigureConnectedAnchor && connectedAnchor != builtConnectedAnchor_) return true;
    return BuildSettingsChanged();
}

} // namespace eng
