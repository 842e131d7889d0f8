/*
 * Switches a set of bodies between kinematic and simulated, and puts them back in the poses
 * OnStart recorded; a separate call asks the camera for a temporary view.
 */
#include "game/level/Swings.h"

#include "game/player/CameraFollow.h"

FLIPFALL_REGISTER_COMPONENT(Swings);

void Swings::Describe(eng::TypeBuilder<Swings>& t) {
    t.Field("swingsPieces", &Swings::swingsPieces)
        .Field("onActivateEvent", &Swings::onActivateEvent)
        .Operation("ActivateSwings", &Swings::ActivateSwings)
        .Operation("LevelReset", &Swings::LevelReset)
        .Operation("ActivateCameraViewOnParkourLevel9", &Swings::ActivateCameraViewOnParkourLevel9);
}

void Swings::OnStart() {
    swingsPiecesInfo = TakePoses(swingsPieces);
}

void Swings::ActivateSwings(bool activate) {
    for (const eng::Ref<eng::RigidBody>& piece : swingsPieces) {
        if (eng::RigidBody* body = piece.Get()) body->isKinematic = !activate;
        // Outside the null check, so the event runs for an empty reference too: three pieces with
        // one missing still give three calls.
        onActivateEvent.Invoke();
    }
}

void Swings::LevelReset() {
    HangStill(swingsPieces, swingsPiecesInfo);
}

void Swings::ActivateCameraViewOnParkourLevel9() {
    CameraFollow* camera = CameraFollow::instance.Get();
    if (!camera) return;
    TempFollowSettings view;
    // Target and offset are the camera's current ones, so the request differs in size and timing;
    // its three phases add up to 2 + 5 + 2 = 9 s.
    view.target = camera->target();
    view.delayBeforeFollow = 0.0f;
    view.inTransitionTime = kLevel9CameraIn;
    view.followTime = kLevel9CameraFollow;
    view.outTransitionTime = kLevel9CameraOut;
    view.targetCamSize = kLevel9CameraSize;
    view.offset = camera->followOffset;
    camera->TempFollow(view);
}
