/*
 * Frees two held bodies on a grab; each reference is checked separately, so one may be unset.
 */
#include "game/level/Killer14_Button.h"

FLIPFALL_REGISTER_COMPONENT(Killer14_Button);

void Killer14_Button::OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) {
    (void)grabLimb;
    (void)connectionRb;
    if (eng::RigidBody* body = rb1.Get()) body->isKinematic = false;
    if (eng::RigidBody* body = rb2.Get()) body->isKinematic = false;
}
