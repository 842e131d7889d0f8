/*
 * Turns an exit whose last hit is still this object into a release.
 */
#include "game/outfit/SideDragMask.h"

#include "engine/core/SceneObject.h"

FLIPFALL_REGISTER_COMPONENT(SideDragMask);

void SideDragMask::OnPointerExit(eng::PointerEventData& eventData) {
    if (eventData.pointerCurrentRaycast.gameObject.Get() == &sceneObject()) OnPointerUp(eventData);
    else CustomButton::OnPointerExit(eventData);
}
