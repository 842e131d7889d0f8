#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdint>
#include <vector>

class MenuLevelButtonsGroup;

/// The same numbers as the level progress keys ("parkour_level_" + id, "killer_level_" + id).
enum class MenuLevelButtonState : int32_t { locked = 0, unlocked = 1, completed = 2 };

template <> struct eng::EnumNames<MenuLevelButtonState> {
    static constexpr std::array<std::pair<MenuLevelButtonState, const char*>, 3> entries{{
        {MenuLevelButtonState::locked, "locked"},
        {MenuLevelButtonState::unlocked, "unlocked"},
        {MenuLevelButtonState::completed, "completed"},
    }};
};

/// One level of a level grid: its number, and what shows it locked or completed. A tap asks the
/// menu to start the level, which it does only when the level is open.
class MenuLevelButton : public eng::Component {
    FLIPFALL_COMPONENT(MenuLevelButton, eng::Component)
public:
    std::vector<eng::Ref<eng::SceneObject>> completedGroup; // shown when completed
    eng::Ref<eng::SceneObject> lockedGroup;                 // shown when locked
    eng::Ref<eng::Text> levelIDText;
    eng::Ref<MenuLevelButtonsGroup> manager;
    MenuLevelButtonState state = MenuLevelButtonState::locked;
    int levelID = 0;   // 0-based
    int levelType = 0; // 0 Parkour, 1 Killer

    static void Describe(eng::TypeBuilder<MenuLevelButton>& t);

    /// The label: the level number as the player counts it (the grid passes id + 1).
    void SetLevelID(int id);
    void HandleClick();
    /// Stores the state and shows it.
    void SetState(MenuLevelButtonState newState);
    void SetLocked();
    void SetUnlocked();
    void SetCompleted();

private:
    void ShowGroups(bool completed, bool locked);
};
