#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <array>

namespace eng {

class Collider;
class RigidBody;
class SceneObject;
class Transform;

/// One point where two colliders touch, as seen from the object receiving the report.
struct ContactPoint {
    Vec2 point;              // m, world
    Vec2 normal;             // unit, from the other collider towards this one
    float separation = 0.0f; // m, negative while the shapes overlap
};

/// A contact between one collider of the receiving object and another collider, as OnContactBegin,
/// OnContactStay and OnContactEnd receive it. Handles read empty once their target is destroyed.
struct Collision {
    static constexpr int kMaxContacts = 8;

    Ref<Collider> collider;       // the other collider
    Ref<RigidBody> rigidbody;     // the other collider's body; empty when it is static
    Ref<SceneObject> sceneObject; // the other collider's object
    Ref<Collider> thisCollider;   // the receiving object's collider in this contact
    Vec2 relativeVelocity; // m/s, the other body's velocity at the contact minus this one's, before the step
    Vec2 impulse; // N·s, total normal impulse the step gave this object's body (points away from the other)
    std::array<ContactPoint, kMaxContacts> contacts{};
    int contactCount = 0; // none in an end report (nor any impulse): the two no longer touch

    const ContactPoint& GetContact(int index) const { return contacts.at(size_t(index)); }
    /// The other collider's transform, or none once it is destroyed.
    Transform* transform() const;
};

} // namespace eng
