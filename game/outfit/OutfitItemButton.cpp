/*
 * Shows one outfit item's state on its button and passes taps on to the outfit screen, which
 * decides what they do. The state setters switch the lock and worn marks and the background colour
 * together, so the look follows buttonState. Two authoring helpers work on many buttons at once:
 * one places a button in the grid of its group, the other finds the text that SetPrice later
 * writes to. Image and text references may be unset, and the steps that use them are then skipped.
 */
#include "game/outfit/OutfitItemButton.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/outfit/OutfitCanvasManager.h"
#include "game/ui/GridLayout.h"

FLIPFALL_REGISTER_COMPONENT(OutfitItemButton);
FLIPFALL_REGISTER_COMPONENT(OutfitButtonsSorter);
FLIPFALL_REGISTER_COMPONENT(OutfitButtonHelper);

namespace {

// Switches the image's whole scene object, so whatever hangs under the image appears and
// disappears with it.
void Show(const eng::Ref<eng::Image>& image, bool on) {
    if (eng::Image* i = image.Get()) i->sceneObject().SetActive(on);
}

} // namespace

void OutfitItemButton::Describe(eng::TypeBuilder<OutfitItemButton>& t) {
    t.Field("manager", &OutfitItemButton::manager)
        .Field("itemID", &OutfitItemButton::itemID)
        .Field("backgroundImage", &OutfitItemButton::backgroundImage)
        .Field("itemImage", &OutfitItemButton::itemImage)
        .Field("notificationImage", &OutfitItemButton::notificationImage)
        .Field("lockImage", &OutfitItemButton::lockImage)
        .Field("equipedImage", &OutfitItemButton::equipedImage)
        .Field("itemPriceText", &OutfitItemButton::itemPriceText)
        .Field("buttonState", &OutfitItemButton::buttonState)
        .Field("statesColor", &OutfitItemButton::statesColor)
        .Field("currentEditorSortPosition", &OutfitItemButton::currentEditorSortPosition)
        .Field("buttonsSorter", &OutfitItemButton::buttonsSorter)
        .Field("sortingGroupRoot", &OutfitItemButton::sortingGroupRoot)
        .Operation("HandleClick", &OutfitItemButton::HandleClick)
        .Operation("SetLocked", &OutfitItemButton::SetLocked)
        .Operation("SetUnlocked", &OutfitItemButton::SetUnlocked)
        .Operation("SetEquiped", &OutfitItemButton::SetEquiped);
}

// Each setter writes both marks and the background, so states can follow one another in any order.
// A value outside the three leaves the button as it was.
void OutfitItemButton::SetButtonState(OutfitItemButtonState state) {
    switch (state) {
    case OutfitItemButtonState::locked: SetLocked(); break;
    case OutfitItemButtonState::unlocked: SetUnlocked(); break;
    case OutfitItemButtonState::equiped: SetEquiped(); break;
    }
}

void OutfitItemButton::SetLocked() {
    buttonState = OutfitItemButtonState::locked;
    Show(lockImage, true);
    Show(equipedImage, false);
    // The icon colours in statesColor are not applied; only the background changes with the state.
    if (eng::Image* background = backgroundImage.Get()) background->color = statesColor.backgroundLockedColor;
}

void OutfitItemButton::SetUnlocked() {
    buttonState = OutfitItemButtonState::unlocked;
    Show(lockImage, false);
    Show(equipedImage, false);
    if (eng::Image* background = backgroundImage.Get()) background->color = statesColor.backgroundUnlockedColor;
}

void OutfitItemButton::SetEquiped() {
    buttonState = OutfitItemButtonState::equiped;
    Show(lockImage, false);
    Show(equipedImage, true);
    if (eng::Image* background = backgroundImage.Get()) background->color = statesColor.backgroundEquipedColor;
}

// Independent of buttonState: the state setters do not touch this mark, so it stays until it is
// switched here.
void OutfitItemButton::SetNotification(bool on) { Show(notificationImage, on); }

void OutfitItemButton::SetPrice(const std::string& text) {
    if (eng::Text* price = itemPriceText.Get()) price->text = text;
}

// Changes nothing on the button itself. The screen receives both the item's ID and this button,
// and without a manager the tap has no effect.
void OutfitItemButton::HandleClick() {
    if (OutfitCanvasManager* screen = manager.Get()) screen->HandleItemClick(itemID, this);
}

void OutfitButtonsSorter::Describe(eng::TypeBuilder<OutfitButtonsSorter>& t) {
    t.Field("groups", &OutfitButtonsSorter::groups);
}

// Refills the button lists of all groups, not just the one returned, so the lists match the
// present hierarchy after each call. The result points into groups and is valid only until that
// vector changes; it is null when no group has the button's root.
OutfitButtonSortingGroup* OutfitButtonsSorter::GetGroup(const OutfitItemButton& button) {
    for (OutfitButtonSortingGroup& group : groups) {
        // Cleared before the root is checked, so a group without a root ends up with an empty list
        // and not an old one.
        group.buttons.clear();
        if (eng::SceneObject* root = group.root.Get()) {
            std::vector<OutfitItemButton*> found;
            root->GetComponentsInChildren(found, true);
            for (OutfitItemButton* b : found)
                group.buttons.emplace_back(b);
        }
    }
    // The first test matters when both roots are unset: two null pointers would compare equal, and
    // a button without a group would be given one. If two groups share a root, the first wins.
    for (OutfitButtonSortingGroup& group : groups)
        if (group.root && group.root.Get() == button.sortingGroupRoot.Get()) return &group;
    return nullptr;
}

// The cell comes from the index passed in; currentEditorSortPosition is neither read nor updated.
// A button without a group stays where it is. Each call rescans all groups through GetGroup, so
// placing a long list repeats that work for each button.
void OutfitButtonsSorter::SetSortedPosition(int index, OutfitItemButton& button) {
    const OutfitButtonSortingGroup* group = GetGroup(button);
    if (!group) return;
    eng::UIRect::Of(button.sceneObject())
        .SetAnchoredPosition(GridCellCentre(index, group->rawLength, group->topOffset, group->rightOffset,
                                            group->buttonWidth, group->buttonHeight, group->gapWidth,
                                            group->gapHeight));
}

void OutfitButtonHelper::Describe(eng::TypeBuilder<OutfitButtonHelper>& t) {
    t.Field("buttonsRoot", &OutfitButtonHelper::buttonsRoot)
        .Operation("SetButtonsTextPrice", &OutfitButtonHelper::SetButtonsTextPrice);
}

// Goes through each button's direct children in order and takes the first one that has a text on
// itself or below it. With children background (no text), price (text) and badge (text), the
// price's text is chosen, so the order of the children matters.
void OutfitButtonHelper::SetButtonsTextPrice() {
    eng::SceneObject* root = buttonsRoot.Get();
    if (!root) return;
    std::vector<OutfitItemButton*> buttons;
    root->GetComponentsInChildren(buttons, true);
    for (OutfitItemButton* button : buttons)
        for (eng::Transform* child : button->sceneObject().transform().children())
            if (eng::Text* text = child->sceneObject().GetComponentInChildren<eng::Text>(true)) {
                // Overwrites an earlier reference. The break leaves only the loop over children,
                // so the next button is still handled; a button with no text below it keeps the
                // reference it had.
                button->itemPriceText = text;
                break;
            }
}
