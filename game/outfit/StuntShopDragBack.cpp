/*
 * Shows or hides a drop area and tracks whether the pointer is over it; the enter and exit
 * handlers store the new hover state through a routine that waits a frame.
 */
#include "game/outfit/StuntShopDragBack.h"

#include "game/outfit/StuntShopManager.h"

FLIPFALL_REGISTER_COMPONENT(StuntShopDragBack);

void StuntShopDragBack::Describe(eng::TypeBuilder<StuntShopDragBack>& t) {
    t.Field("stuntShopManager", &StuntShopDragBack::stuntShopManager)
        .Field("isHovered", &StuntShopDragBack::isHovered)
        .Field("animator", &StuntShopDragBack::animator)
        .Field("raycastTargets", &StuntShopDragBack::raycastTargets)
        .Operation("SetActive", &StuntShopDragBack::SetActive);
}

void StuntShopDragBack::SetActive(bool active) {
    if (eng::Animator* a = animator.Get()) a->Play(active ? "activated" : "deactivated");
    for (const auto& ref : raycastTargets) {
        eng::Graphic* graphic = ref.Get();
        if (!graphic) continue;
        graphic->CrossFadeAlpha(active ? 1.0f : 0.0f, kFadeTime, true);
        // Pointer handling switches at once while the fade takes 0.3 s, so an area fading out
        // already ignores the pointer.
        graphic->raycastTarget = active;
    }
}

void StuntShopDragBack::OnPointerEnter(eng::PointerEventData& eventData) {
    CustomButton::OnPointerEnter(eventData);
    StartRoutine(SetHoveredNextFrame(true));
}

void StuntShopDragBack::OnPointerExit(eng::PointerEventData& eventData) {
    CustomButton::OnPointerExit(eventData);
    StartRoutine(SetHoveredNextFrame(false));
}

eng::Routine StuntShopDragBack::SetHoveredNextFrame(bool hovered) {
    // Code that reads isHovered in the frame of an exit still gets the old value, so a release
    // that causes the exit can count as over the area.
    co_await eng::NextFrame{};
    isHovered = hovered;
}
