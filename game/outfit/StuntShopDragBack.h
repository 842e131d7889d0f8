#pragma once

#include "engine/animation/Animator.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "game/player/CustomButton.h"

#include <vector>

class StuntShopManager;

/// The area a stunt is dragged onto to take it out of the loadout. It shows while a stunt is dragged
/// out of a cell and knows, one frame late, whether the finger is over it.
class StuntShopDragBack : public CustomButton {
    FLIPFALL_COMPONENT(StuntShopDragBack, CustomButton)
public:
    static constexpr float kFadeTime = 0.3f; // s of real time

    eng::Ref<StuntShopManager> stuntShopManager;
    bool isHovered = false;
    eng::Ref<eng::Animator> animator; // plays "activated" and "deactivated"; may be absent
    std::vector<eng::Ref<eng::Graphic>> raycastTargets;

    static void Describe(eng::TypeBuilder<StuntShopDragBack>& t);

    /// Shows (fades in and takes pointers) or hides the area.
    void SetActive(bool active);

    void OnPointerEnter(eng::PointerEventData& eventData) override;
    void OnPointerExit(eng::PointerEventData& eventData) override;

private:
    eng::Routine SetHoveredNextFrame(bool hovered);
};
