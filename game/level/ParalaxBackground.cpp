/*
 * Has the camera generate its parallax at start and update it in each late update, doing nothing
 * when no CameraFollow is found.
 */
#include "game/level/ParalaxBackground.h"

#include "engine/core/SceneObject.h"

FLIPFALL_REGISTER_COMPONENT(ParalaxBackground);

// An assigned reference wins over the component on this object; the result may be null.
CameraFollow* ParalaxBackground::Camera() const {
    if (CameraFollow* camera = cameraFollow.Get()) return camera;
    return sceneObject().GetComponent<CameraFollow>();
}

void ParalaxBackground::OnStart() {
    if (CameraFollow* camera = Camera()) {
        camera->lastPosition = camera->transform().position().xy();
        camera->GenerateParalax();
    }
}

void ParalaxBackground::OnLateUpdate() {
    if (CameraFollow* camera = Camera()) camera->UpdateParalax();
}
