/*
 * Turns a list of bodies by a fixed angle per physics step while isUsed is set, after making their
 * colliders ignore one another.
 */
#include "game/level/RotatingBlade.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

FLIPFALL_REGISTER_COMPONENT(RotatingBlade);

void RotatingBlade::Describe(eng::TypeBuilder<RotatingBlade>& t) {
    t.Field("razorsColliders", &RotatingBlade::razorsColliders)
        .Field("razorsRb", &RotatingBlade::razorsRb)
        .Field("rotationSpeed", &RotatingBlade::rotationSpeed)
        .Field("isUsed", &RotatingBlade::isUsed)
        .Operation("StartUse", &RotatingBlade::StartUse)
        .Operation("StopUse", &RotatingBlade::StopUse);
}

void RotatingBlade::OnCreate() {
    // j starts past i, so three razors give the pairs 0-1, 0-2 and 1-2, each once.
    for (size_t i = 0; i < razorsColliders.size(); ++i)
        for (size_t j = i + 1; j < razorsColliders.size(); ++j)
            if (razorsColliders[i] && razorsColliders[j])
                eng::Physics::IgnoreCollision(*razorsColliders[i], *razorsColliders[j]);
}

void RotatingBlade::OnFixedUpdate() {
    if (!isUsed) return;
    const float step = rotationSpeed * engine().time().fixedDeltaTime();
    // The step is added after the wrap: at 180 deg/s and a 0.02 s step, 359 leads to 362.6, not
    // back to 2.6.
    for (const eng::Ref<eng::RigidBody>& razor : razorsRb)
        if (eng::RigidBody* body = razor.Get()) body->MoveRotation(eng::WrapAngle360(body->rotation()) + step);
}
