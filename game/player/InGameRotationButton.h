#pragma once

#include "game/player/CustomButton.h"

/// One of the two in-flight rotation buttons. The in-game display adds up the `direction` of every
/// pressed one each frame and turns the figure by the sum, so pressing both turns nothing. A finger
/// that slides onto the button presses it, one that slides off lets it go.
class InGameRotationButton : public CustomButton {
    FLIPFALL_COMPONENT(InGameRotationButton, CustomButton)
public:
    int direction = 0; // sign of the turn: positive turns the figure clockwise
    bool isPressed = false;

    static void Describe(eng::TypeBuilder<InGameRotationButton>& t) {
        t.Field("direction", &InGameRotationButton::direction)
            .Field("isPressed", &InGameRotationButton::isPressed);
    }

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnPointerEnter(eng::PointerEventData& eventData) override;
    void OnPointerExit(eng::PointerEventData& eventData) override;
};
