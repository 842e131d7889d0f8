/*
 * Shows one level's number and progress, and passes taps on to the menu. SetState stores the state
 * and picks the matching look, which ShowGroups applies by switching the completed marks and the
 * lock. HandleClick does not look at the state: MenuCanvas decides from the stored progress.
 */
#include "game/ui/MenuLevelButton.h"

#include "engine/core/SceneObject.h"
#include "game/ui/MenuCanvas.h"
#include "game/ui/MenuLevelButtonsGroup.h"

FLIPFALL_REGISTER_COMPONENT(MenuLevelButton);

void MenuLevelButton::Describe(eng::TypeBuilder<MenuLevelButton>& t) {
    t.Field("completedGroup", &MenuLevelButton::completedGroup)
        .Field("lockedGroup", &MenuLevelButton::lockedGroup)
        .Field("levelIDText", &MenuLevelButton::levelIDText)
        .Field("manager", &MenuLevelButton::manager)
        .Field("state", &MenuLevelButton::state)
        .Field("levelID", &MenuLevelButton::levelID)
        .Field("levelType", &MenuLevelButton::levelType)
        .Operation("SetLevelID", &MenuLevelButton::SetLevelID)
        .Operation("HandleClick", &MenuLevelButton::HandleClick)
        .Operation("SetLocked", &MenuLevelButton::SetLocked)
        .Operation("SetUnlocked", &MenuLevelButton::SetUnlocked)
        .Operation("SetCompleted", &MenuLevelButton::SetCompleted);
}

// Changes the label only. levelID stays 0-based, so the button labelled 1 starts level 0.
void MenuLevelButton::SetLevelID(int id) {
    if (eng::Text* text = levelIDText.Get()) text->text = std::to_string(id);
}

void MenuLevelButton::HandleClick() { MenuCanvas::HandleButtonClick(levelID, levelType); }

// Use this rather than SetLocked, SetUnlocked or SetCompleted when the stored state must follow:
// those three change only what is shown.
void MenuLevelButton::SetState(MenuLevelButtonState newState) {
    state = newState;
    switch (state) {
    case MenuLevelButtonState::locked: SetLocked(); break;
    case MenuLevelButtonState::unlocked: SetUnlocked(); break;
    case MenuLevelButtonState::completed: SetCompleted(); break;
    }
}

void MenuLevelButton::SetLocked() { ShowGroups(false, true); }
void MenuLevelButton::SetUnlocked() { ShowGroups(false, false); }
void MenuLevelButton::SetCompleted() { ShowGroups(true, false); }

// Unlocked has no mark of its own; it is the look with both groups off.
void MenuLevelButton::ShowGroups(bool completed, bool locked) {
    for (const auto& ref : completedGroup)
        if (eng::SceneObject* o = ref.Get()) o->SetActive(completed);
    if (eng::SceneObject* o = lockedGroup.Get()) o->SetActive(locked);
}
