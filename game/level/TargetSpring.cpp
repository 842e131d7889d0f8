/*
 * Applies a capped spring-and-damper force to a body on each physics step, and does nothing while
 * the body is kinematic or a reference is missing.
 */
#include "game/level/TargetSpring.h"

#include "engine/core/SceneObject.h"

FLIPFALL_REGISTER_COMPONENT(TargetSpring);

void TargetSpring::Describe(eng::TypeBuilder<TargetSpring>& t) {
    t.Field("target", &TargetSpring::target)
        .Field("body", &TargetSpring::body)
        .Field("spring", &TargetSpring::spring)
        .Field("damper", &TargetSpring::damper)
        .Field("maxForce", &TargetSpring::maxForce);
}

void TargetSpring::OnFixedUpdate() {
    if (!body) body = sceneObject().GetComponent<eng::RigidBody>();
    eng::RigidBody* rb = body.Get();
    const eng::Transform* goal = target.Get();
    if (!rb || !goal || rb->isKinematic) return;
    eng::Vec2 force = (goal->position().xy() - rb->position()) * spring - rb->velocity() * damper;
    const float length = force.Length();
    // Scaling the whole vector caps its size and keeps its direction: at rest 3 m away the
    // defaults give 1200 N, cut to 900 N.
    if (length > maxForce) force = force * (maxForce / length);
    rb->AddForce(force);
}
