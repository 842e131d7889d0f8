#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

#include <string>
#include <vector>

class MenuCanvas;

/// A level grid's layout: its buttons in level order and the numbers that place them in rows, in
/// canvas units.
struct MenuButtonSortingGroup {
    std::vector<eng::Ref<eng::UIRect>> buttons;
    int rawLength = 5;          // buttons per row; positive
    float topOffset = 0.0f;     // margin above the first row
    float rightOffset = 0.0f;   // margin left of the first column
    float buttonWidth = 100.0f;
    float buttonHeight = 100.0f;
    float gapWidth = 0.0f;
    float gapHeight = 0.0f;

    static void Describe(eng::StructBuilder<MenuButtonSortingGroup>& b) {
        b.Field("buttons", &MenuButtonSortingGroup::buttons)
            .Field("rawLength", &MenuButtonSortingGroup::rawLength)
            .Field("topOffset", &MenuButtonSortingGroup::topOffset)
            .Field("rightOffset", &MenuButtonSortingGroup::rightOffset)
            .Field("buttonWidth", &MenuButtonSortingGroup::buttonWidth)
            .Field("buttonHeight", &MenuButtonSortingGroup::buttonHeight)
            .Field("gapWidth", &MenuButtonSortingGroup::gapWidth)
            .Field("gapHeight", &MenuButtonSortingGroup::gapHeight);
    }

    /// The centre of button `index`: rows fill left to right from the top-left, downwards.
    eng::Vec2 SortedPosition(int index) const;
};

/// One level grid of the menu (Parkour or Killer): lays its buttons out in rows and colours them
/// locked, unlocked or completed from the saved progress each time the grid opens. The buttons are
/// built once with CreateButtons and kept in the menu's data.
class MenuLevelButtonsGroup : public eng::Component {
    FLIPFALL_COMPONENT(MenuLevelButtonsGroup, eng::Component)
public:
    eng::Ref<MenuCanvas> menuCanvas;
    MenuButtonSortingGroup group;
    std::string buttonTemplate; // template path of one level button
    int buttonsCount = 0;       // levels in the grid
    int levelType = 0;          // 0 Parkour, 1 Killer
    eng::Ref<eng::SceneObject> contentRoot; // parent of the buttons

    static void Describe(eng::TypeBuilder<MenuLevelButtonsGroup>& t);

    /// Opens the first level of both kinds, then shows every button's stored state and saves.
    void UpdateButtonStates();
    void HandleButtonClick(int levelID, int levelType);
    void CreateButtons();
    void ClearExistingButtons();
    void UpdateButtonsPositions();
    void SetSortedPosition(int index, eng::UIRect& button) const;
};
