#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

#include <array>
#include <variant>

/// The three kinds of damage; the records below are the kinds themselves.
enum class DamageType : int { collision = 0, bullet = 1, other = 2 };

template <> struct eng::EnumNames<DamageType> {
    static constexpr std::array<std::pair<DamageType, const char*>, 3> entries{{
        {DamageType::collision, "collision"},
        {DamageType::bullet, "bullet"},
        {DamageType::other, "other"},
    }};
};

/// One contact on a limb (or another damageable).
struct CollisionDamageArgs {
    eng::Collision collision; // the physics report: relative velocity, impulse, points, the other collider
    eng::Ref<eng::SceneObject> a; // the object that was hit
    eng::Ref<eng::SceneObject> b; // the other object
};

/// One bullet hit, made by the shooter.
struct BulletDamageArgs {
    eng::RaycastHit hitInfo;
    float damage = 0.0f;       // the shooter's value
    eng::Vec3 bulletDirection; // direction of the shot
};

/// A circular saw's contact.
struct CircularSawCollisionArgs {
    eng::Collision collision;
    float damage = 0.0f; // the saw's damage times the frame time
};

/// An explosion reaching a limb.
struct ExplosionDamageArgs {
    float mainDamage = 0.0f; // the explosion's full damage
    float distance = 0.0f;   // m, from the centre to the limb
    float damage = 0.0f;     // mainDamage × (1 − clamp(distance / radius, 0, 1))
};

/// Damage of the hazards. A receiver reads the payload it knows; any other payload changes nothing.
struct OtherDamageArgs {
    using Payload = std::variant<std::monostate, CircularSawCollisionArgs, ExplosionDamageArgs>;

    Payload argValue;

    /// The payload if it is a T, else null.
    template <class T> const T* Get() const { return std::get_if<T>(&argValue); }
};

/// What the collision-effect event carries.
struct LimbCollisionDamage {
    float minDamage = 0.0f;     // the flash threshold
    float maxDamage = 0.0f;     // damage of the full flash colour
    float damage = 0.0f;        // this contact's measure
    float damagePercent = 0.0f; // (damage − min) / (max − min), not clamped
};

/// A bullet's damage with its hit.
struct LimbBulletDamageInfo {
    float damage = 0.0f;
    eng::RaycastHit hitInfo;
};

/// Anything that takes the three kinds of damage: the limbs of the figures, the explosive barrels.
class IDamageable {
public:
    virtual ~IDamageable() = default;
    virtual void GetCollisionDamage(const CollisionDamageArgs& args) = 0;
    virtual void GetBulletDamage(const BulletDamageArgs& args) = 0;
    virtual void GetOtherDamage(const OtherDamageArgs& args) = 0;
};
