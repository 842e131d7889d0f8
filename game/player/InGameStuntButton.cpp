/*
 * Holds one stunt's name and passes it to the player on pointer down, after the base has updated
 * the button's state.
 */
#include "game/player/InGameStuntButton.h"

#include "engine/core/SceneObject.h"
#include "game/player/StickmanPlayer.h"

FLIPFALL_REGISTER_COMPONENT(InGameStuntButton);

void InGameStuntButton::SetStunt(std::string name) {
    currentStunt = std::move(name);
}

void InGameStuntButton::SetStuntIcon(std::string sprite) {
    ActivateButton(true);
    if (eng::Image* icon = stuntIconImage.Get()) icon->sprite = std::move(sprite);
}

void InGameStuntButton::ActivateButton(bool activate) {
    buttonIsActivated = activate;
    sceneObject().SetActive(activate);
}

void InGameStuntButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    // Without a player the press still reaches the base state and callbacks but starts nothing.
    if (StickmanPlayer* player = StickmanPlayer::instance.Get()) player->ActivateStunt(currentStunt);
}
