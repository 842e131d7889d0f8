/*
 * Lets a chain of bodies hang kinematic, be simulated on demand and return to its starting poses.
 * OnStart must run first. It collects the pieces, spreads the masses and records the poses that
 * LevelReset later applies by index.
 */
#include "game/level/Rope.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(Rope);

void Rope::Describe(eng::TypeBuilder<Rope>& t) {
    t.Field("activated", &Rope::activated)
        .Field("useLevelReset", &Rope::useLevelReset)
        .Field("minMaxPiecesMass", &Rope::minMaxPiecesMass)
        .Field("massCurve", &Rope::massCurve)
        .Operation("ActivateRope", &Rope::ActivateRope)
        .Operation("LevelReset", &Rope::LevelReset);
}

void Rope::OnStart() {
    ropePieces.clear();
    const std::vector<eng::Transform*>& children = transform().children();
    for (size_t i = 1; i < children.size(); ++i)
        ropePieces.emplace_back(children[i]->sceneObject().GetComponent<eng::RigidBody>());
    const float n = float(ropePieces.size());
    for (size_t i = 0; i < ropePieces.size(); ++i) {
        eng::RigidBody* piece = ropePieces[i].Get();
        if (!piece) continue;
        // Dividing by n keeps the last piece short of 1: five pieces read the curve at 0, 0.2,
        // 0.4, 0.6 and 0.8.
        const float share = std::clamp(massCurve.Evaluate(float(i) / n), 0.0f, 1.0f);
        piece->mass = minMaxPiecesMass.x + (minMaxPiecesMass.y - minMaxPiecesMass.x) * share;
    }
    ropePiecesInfo = TakePoses(ropePieces);
}

void Rope::ActivateRope() {
    if (activated) return;
    activated = true;
    for (const eng::Ref<eng::RigidBody>& piece : ropePieces)
        if (eng::RigidBody* body = piece.Get()) body->isKinematic = false;
}

void Rope::LevelReset() {
    if (!useLevelReset) return;
    // Cleared so that ActivateRope, which returns early while it is set, can free the rope again.
    activated = false;
    HangStill(ropePieces, ropePiecesInfo);
}
