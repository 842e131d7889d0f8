/*
 * Applies a blade's effect on each contact callback: it first slows the touching body, then hands
 * a limb its share of damage for one physics step.
 */
#include "game/level/CircularSaw.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Prefs.h"
#include "game/stickman/StickmanPhysicsLimb.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(CircularSaw);

void CircularSaw::Describe(eng::TypeBuilder<CircularSaw>& t) {
    t.Field("damage", &CircularSaw::damage);
}

void CircularSaw::OnStart() {
    if (eng::AudioSource* source = sceneObject().GetComponent<eng::AudioSource>()) {
        // The unscaled volume is kept before the player's setting is applied; the setting is read
        // just once, here.
        startVolume = source->volume();
        source->SetVolume(startVolume * eng::Prefs::Current().GetFloat("effectsVolume", 1.0f));
    }
}

// The cap takes over above 4 m/s: 3 becomes 1.5, while 10 becomes 2 rather than 5.
float CircularSaw::SlowedSpeed(float speed) {
    return speed <= 1e-5f ? 0.0f : std::min(speed / 2.0f, kMaxExitSpeed);
}

void CircularSaw::Cut(const eng::Collision& collision) {
    if (eng::RigidBody* body = collision.rigidbody.Get()) {
        const eng::Vec2 v = body->velocity();
        const float speed = v.Length();
        // Scaling the vector keeps its direction: (6, 8) has speed 10 and becomes (1.2, 1.6). The
        // near-zero test avoids dividing by zero.
        body->SetVelocity(speed <= 1e-5f ? eng::Vec2{} : v * (SlowedSpeed(speed) / speed));
    }
    eng::SceneObject* other = collision.sceneObject.Get();
    StickmanPhysicsLimb* limb = other ? other->GetComponent<StickmanPhysicsLimb>() : nullptr;
    if (!limb) return;
    OtherDamageArgs args;
    // At 20 damage per second and a 0.02 s step, one call deals 0.4.
    args.argValue = CircularSawCollisionArgs{collision, damage * engine().time().fixedDeltaTime()};
    limb->GetOtherDamage(args);
}
