#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/CameraFollow.h"

/// Puts the level camera's parallax background to work: its far silhouettes are made when the level
/// starts and drift after the camera every frame. It sits on the camera's object after `CameraFollow`,
/// so it runs once the camera has moved.
class ParalaxBackground : public eng::Component {
    FLIPFALL_COMPONENT(ParalaxBackground, eng::Component)
public:
    eng::Ref<CameraFollow> cameraFollow; // the camera on this object when unset

    static void Describe(eng::TypeBuilder<ParalaxBackground>& t) {
        t.Field("cameraFollow", &ParalaxBackground::cameraFollow);
    }

    void OnStart() override;
    void OnLateUpdate() override;

private:
    CameraFollow* Camera() const;
};
