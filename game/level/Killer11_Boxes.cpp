/*
 * Drops the listed boxes by making them dynamic, skipping empty references.
 */
#include "game/level/Killer11_Boxes.h"

FLIPFALL_REGISTER_COMPONENT(Killer11_Boxes);

void Killer11_Boxes::ActivateBoxes() {
    for (const eng::Ref<eng::RigidBody>& box : boxes)
        if (eng::RigidBody* body = box.Get()) body->isKinematic = false;
}
