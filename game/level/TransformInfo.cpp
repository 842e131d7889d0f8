/*
 * Records the local poses of a list of bodies and later applies them by index.
 */
#include "game/level/TransformInfo.h"

std::vector<TransformInfo> TakePoses(const std::vector<eng::Ref<eng::RigidBody>>& bodies) {
    std::vector<TransformInfo> poses;
    poses.reserve(bodies.size());
    // A missing body still adds an entry, or each later pose would shift onto the wrong body.
    for (const eng::Ref<eng::RigidBody>& body : bodies)
        poses.push_back(body ? TransformInfo(body->transform()) : TransformInfo());
    return poses;
}

void HangStill(const std::vector<eng::Ref<eng::RigidBody>>& bodies, const std::vector<TransformInfo>& poses) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        eng::RigidBody* body = bodies[i].Get();
        if (!body) continue;
        body->isKinematic = true;
        // A body without a recorded pose is made kinematic but stays where it is.
        if (i < poses.size()) poses[i].Apply(body->transform());
    }
}
