#pragma once

#include "engine/animation/Curve.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"
#include "game/level/TransformInfo.h"

#include <vector>

/// A rope: a chain of jointed pieces, the children of this object after the first (which holds it up).
/// The pieces hang kinematic, still, until a configured call sets the rope free; `LevelReset` hangs it
/// still again.
class Rope : public eng::Component {
    FLIPFALL_COMPONENT(Rope, eng::Component)
public:
    std::vector<eng::Ref<eng::RigidBody>> ropePieces; // collected at start, top first
    bool activated = false;                           // set free
    bool useLevelReset = true;                        // `LevelReset` is allowed
    eng::Vec2 minMaxPiecesMass{1.0f, 1.0f};           // kg: the lightest (x) and heaviest (y) piece
    eng::Curve massCurve = eng::Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f); // mass share along the rope, 0-1
    std::vector<TransformInfo> ropePiecesInfo;                         // the pieces' starting poses

    static void Describe(eng::TypeBuilder<Rope>& t);

    void OnStart() override;
    /// Frees the rope (once until the next reset): every piece simulated.
    void ActivateRope();
    /// Every piece kinematic again, back in its starting pose.
    void LevelReset();
};
