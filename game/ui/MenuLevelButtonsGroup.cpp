/*
 * Builds the buttons of one level grid, places them in rows and shows each level's saved progress.
 * CreateButtons empties the content root, copies the template once per level and then positions
 * the copies. UpdateButtonStates later reads the store and sets each button's state. A button's
 * index in group.buttons gives both its cell and the number in its progress key, so the list must
 * stay in level order.
 */
#include "game/ui/MenuLevelButtonsGroup.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Prefs.h"
#include "game/ui/GridLayout.h"
#include "game/ui/MenuCanvas.h"
#include "game/ui/MenuLevelButton.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(MenuLevelButtonsGroup);

eng::Vec2 MenuButtonSortingGroup::SortedPosition(int index) const {
    return GridCellCentre(index, rawLength, topOffset, rightOffset, buttonWidth, buttonHeight, gapWidth, gapHeight);
}

void MenuLevelButtonsGroup::Describe(eng::TypeBuilder<MenuLevelButtonsGroup>& t) {
    t.Field("menuCanvas", &MenuLevelButtonsGroup::menuCanvas)
        .Field("group", &MenuLevelButtonsGroup::group)
        .Field("buttonTemplate", &MenuLevelButtonsGroup::buttonTemplate)
        .Field("buttonsCount", &MenuLevelButtonsGroup::buttonsCount)
        .Field("levelType", &MenuLevelButtonsGroup::levelType)
        .Field("contentRoot", &MenuLevelButtonsGroup::contentRoot)
        .Operation("UpdateButtonStates", &MenuLevelButtonsGroup::UpdateButtonStates)
        .Operation("CreateButtons", &MenuLevelButtonsGroup::CreateButtons)
        .Operation("UpdateButtonsPositions", &MenuLevelButtonsGroup::UpdateButtonsPositions);
}

void MenuLevelButtonsGroup::UpdateButtonStates() {
    eng::Prefs& store = eng::Prefs::Current();
    // Only a 0 is raised to 1, so a completed first level keeps its 2. Both kinds are opened
    // whichever grid is being refreshed.
    for (const char* first : {"killer_level_0", "parkour_level_0"})
        if (store.GetInt(first, 0) == 0) store.SetInt(first, 1);
    // Any other levelType gives an empty prefix, which leaves the buttons as they are.
    const std::string prefix = levelType == 0 ? "parkour_level_" : levelType == 1 ? "killer_level_" : "";
    for (size_t i = 0; i < group.buttons.size(); ++i) {
        eng::UIRect* rect = group.buttons[i].Get();
        MenuLevelButton* button = rect ? rect->sceneObject().GetComponent<MenuLevelButton>() : nullptr;
        if (!button || prefix.empty()) continue;
        // The key uses the list index, not the button's levelID: the third entry of a Parkour grid
        // reads "parkour_level_2". A missing key reads as 0, locked.
        switch (store.GetInt(prefix + std::to_string(i), 0)) {
        case 0: button->SetState(MenuLevelButtonState::locked); break;
        case 1: button->SetState(MenuLevelButtonState::unlocked); break;
        case 2: button->SetState(MenuLevelButtonState::completed); break;
        default: break; // a value the game never writes leaves the button as it was
        }
    }
    store.Save();
}

void MenuLevelButtonsGroup::HandleButtonClick(int levelID, int type) { MenuCanvas::HandleButtonClick(levelID, type); }

void MenuLevelButtonsGroup::CreateButtons() {
    ClearExistingButtons();
    group.buttons.clear();
    eng::SceneObject* root = contentRoot.Get();
    eng::SceneObject* source = buttonTemplate.empty() ? nullptr : eng::Resources::Load(buttonTemplate);
    // The old buttons are already cleared here, so a template that is empty or fails to load
    // leaves an empty grid.
    if (!root || !source) return;
    for (int id = 0; id < buttonsCount; ++id) {
        eng::SceneObject* copy = engine().Instantiate(*source, root);
        MenuLevelButton* button = copy->GetComponent<MenuLevelButton>();
        if (!button) {
            eng::Log::Warning("The level button template '" + buttonTemplate + "' has no MenuLevelButton");
            continue;
        }
        button->levelID = id;
        button->levelType = levelType;
        button->manager = this;
        button->SetLevelID(id + 1);
        // Appending in id order keeps index and level id equal, which UpdateButtonStates relies
        // on.
        group.buttons.push_back(&eng::UIRect::Of(*copy));
    }
    UpdateButtonsPositions();
}

// Removes every child of the content root, not only the listed buttons, so nothing else should be
// kept under it.
void MenuLevelButtonsGroup::ClearExistingButtons() {
    eng::SceneObject* root = contentRoot.Get();
    if (!root) return;
    // The children are collected first, so the walk over the child list is finished before Destroy
    // can alter it.
    std::vector<eng::SceneObject*> children;
    for (eng::Transform* child : root->transform().children())
        children.push_back(&child->sceneObject());
    for (eng::SceneObject* child : children)
        engine().Destroy(*child);
}

// An empty reference keeps its cell as a gap; the buttons after it do not move up.
void MenuLevelButtonsGroup::UpdateButtonsPositions() {
    for (size_t i = 0; i < group.buttons.size(); ++i)
        if (eng::UIRect* rect = group.buttons[i].Get()) SetSortedPosition(int(i), *rect);
}

void MenuLevelButtonsGroup::SetSortedPosition(int index, eng::UIRect& button) const {
    button.SetAnchoredPosition(group.SortedPosition(index));
}
