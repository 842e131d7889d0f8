#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/player/CustomButton.h"

#include <string>
#include <vector>

/// One stunt slot of the loadout on the in-game display: a press starts the slot's stunt at once;
/// releasing does nothing more.
class InGameStuntButton : public CustomButton {
    FLIPFALL_COMPONENT(InGameStuntButton, CustomButton)
public:
    eng::Ref<eng::Image> stuntIconImage;                 // shows the stunt's icon
    eng::Ref<eng::UIRect> stuntIconImageRect;            // the icon's layout rectangle
    std::vector<eng::Ref<eng::Graphic>> canvasRenderers; // what the button draws
    bool buttonIsActivated = false;
    std::string currentStunt; // technical stunt name of the slot ("stunt_flip_0")

    static void Describe(eng::TypeBuilder<InGameStuntButton>& t) {
        t.Field("stuntIconImage", &InGameStuntButton::stuntIconImage)
            .Field("stuntIconImageRect", &InGameStuntButton::stuntIconImageRect)
            .Field("canvasRenderers", &InGameStuntButton::canvasRenderers)
            .Field("buttonIsActivated", &InGameStuntButton::buttonIsActivated)
            .Field("currentStunt", &InGameStuntButton::currentStunt)
            .Operation("SetStunt", &InGameStuntButton::SetStunt)
            .Operation("SetStuntIcon", &InGameStuntButton::SetStuntIcon)
            .Operation("ActivateButton", &InGameStuntButton::ActivateButton);
    }

    void SetStunt(std::string name);
    /// Activates the button and shows `sprite` (a texture name) as its icon, in the icon rectangle the
    /// in-game canvas lays out: every stunt's icon is drawn square from its pose, the same for all.
    void SetStuntIcon(std::string sprite);
    /// Stores the flag and shows or hides the button.
    void ActivateButton(bool activate);

    void OnPointerDown(eng::PointerEventData& eventData) override;
};
