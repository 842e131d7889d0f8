/*
 * Passes presses, releases and hovering on a loadout cell to the shop manager. A press on an open,
 * filled cell marks it hovered and starts dragging its stunt's button. A release either offers a
 * blocked cell or drops the dragged stunt, and an exit with a stunt in hand may be treated as that
 * release.
 */
#include "game/outfit/ShopStuntInventoryCell.h"

#include "engine/core/SceneObject.h"
#include "game/outfit/ShopStuntButton.h"
#include "game/outfit/StuntShopManager.h"

FLIPFALL_REGISTER_COMPONENT(ShopStuntInventoryCell);

void ShopStuntInventoryCell::Describe(eng::TypeBuilder<ShopStuntInventoryCell>& t) {
    t.Field("manager", &ShopStuntInventoryCell::manager)
        .Field("cellID", &ShopStuntInventoryCell::cellID)
        .Field("currentCellStunt", &ShopStuntInventoryCell::currentCellStunt)
        .Field("rectTransform", &ShopStuntInventoryCell::rectTransform)
        .Field("blockedGroup", &ShopStuntInventoryCell::blockedGroup)
        .Field("isBlocked", &ShopStuntInventoryCell::isBlocked)
        .Field("unlockPrice", &ShopStuntInventoryCell::unlockPrice)
        .Operation("SetCellBlocked", &ShopStuntInventoryCell::SetCellBlocked)
        .Operation("ClearStunt", &ShopStuntInventoryCell::ClearStunt);
}

void ShopStuntInventoryCell::SetCellBlocked(bool blocked) {
    isBlocked = blocked;
    if (eng::SceneObject* group = blockedGroup.Get()) group->SetActive(blocked);
}

void ShopStuntInventoryCell::SetCellStunt(std::string name) {
    currentCellStunt = std::move(name);
}

eng::Vec2 ShopStuntInventoryCell::CellPosition() const {
    const eng::UIRect* rect = rectTransform.Get();
    // Without a separate rectangle, the cell's own position serves.
    return rect ? rect->anchoredPosition() : eng::UIRect::Of(sceneObject()).anchoredPosition();
}

void ShopStuntInventoryCell::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    StuntShopManager* shop = manager.Get();
    if (!shop || isBlocked || IsEmpty()) return;
    // Hovering is set by hand before the drag begins, so the manager has already been given this
    // cell when the button reports the drag.
    OnPointerEnter(eventData);
    if (ShopStuntButton* button = shop->GetStuntButton(currentCellStunt)) button->StartDragSettedToCell();
    shop->UpdateStuntInfo(currentCellStunt);
}

void ShopStuntInventoryCell::OnPointerUp(eng::PointerEventData& eventData) {
    if (StuntShopManager* shop = manager.Get()) {
        // The blocked test comes first, so a release on a blocked cell makes the offer even with a
        // stunt in hand.
        if (isBlocked) shop->OfferCellSlot(*this);
        else if (shop->dragedStuntButton) shop->PointerUpFromCellInCellRect();
    }
    CustomButton::OnPointerUp(eventData);
}

void ShopStuntInventoryCell::OnPointerEnter(eng::PointerEventData& eventData) {
    // A blocked cell is not reported as hovered, yet it still gets the base button's enter
    // handling.
    if (!isBlocked)
        if (StuntShopManager* shop = manager.Get()) shop->SetHoveredStuntCell(this);
    CustomButton::OnPointerEnter(eventData);
}

void ShopStuntInventoryCell::OnPointerExit(eng::PointerEventData& eventData) {
    StuntShopManager* shop = manager.Get();
    if (!isBlocked && shop) {
        // A lifting finger leaves everything it was over while its last hit is still this cell: with a
        // stunt in hand, that exit is the release of a drop onto this cell, not the finger moving away.
        if (shop->dragedStuntButton && eventData.pointerCurrentRaycast.gameObject.Get() == &sceneObject()) {
            // Returning after this skips UnHoverStuntCell, so this method doesn't clear the hover
            // around the drop.
            OnPointerUp(eventData);
            return;
        }
        shop->UnHoverStuntCell(this);
    }
    CustomButton::OnPointerExit(eventData);
}
