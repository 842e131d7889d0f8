/*
 * Keeps isPressed in step with the pointer being on the button. The base handler runs first in
 * each override, so attached callbacks are invoked before the flag changes and still see its old
 * value.
 */
#include "game/player/InGameRotationButton.h"

FLIPFALL_REGISTER_COMPONENT(InGameRotationButton);

void InGameRotationButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    isPressed = true;
}

void InGameRotationButton::OnPointerUp(eng::PointerEventData& eventData) {
    CustomButton::OnPointerUp(eventData);
    isPressed = false;
}

void InGameRotationButton::OnPointerEnter(eng::PointerEventData& eventData) {
    CustomButton::OnPointerEnter(eventData);
    isPressed = true;
}

void InGameRotationButton::OnPointerExit(eng::PointerEventData& eventData) {
    CustomButton::OnPointerExit(eventData);
    isPressed = false;
}
