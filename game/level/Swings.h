#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"
#include "game/level/ConfiguredCallList.h"
#include "game/level/TransformInfo.h"

#include <vector>

/// A swing: bodies held kinematic until `ActivateSwings(true)`; each (de)activation also runs
/// `onActivateEvent` once for every piece.
class Swings : public eng::Component {
    FLIPFALL_COMPONENT(Swings, eng::Component)
public:
    std::vector<eng::Ref<eng::RigidBody>> swingsPieces;
    ConfiguredCallList onActivateEvent;
    std::vector<TransformInfo> swingsPiecesInfo; // the pieces' starting poses, taken at start

    static constexpr float kLevel9CameraSize = 20.0f;  // m, the wide view of the swing's ride
    static constexpr float kLevel9CameraIn = 2.0f;     // s
    static constexpr float kLevel9CameraFollow = 5.0f; // s
    static constexpr float kLevel9CameraOut = 2.0f;    // s

    static void Describe(eng::TypeBuilder<Swings>& t);

    void OnStart() override;
    void ActivateSwings(bool activate);
    void LevelReset();
    /// A wide camera view of the ride, on the camera's own target, for the ninth Parkour level.
    void ActivateCameraViewOnParkourLevel9();
};
