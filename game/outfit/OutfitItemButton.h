#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class OutfitButtonsSorter;
class OutfitCanvasManager;

enum class OutfitItemButtonState : int32_t { locked = 0, unlocked = 1, equiped = 2 };

template <> struct eng::EnumNames<OutfitItemButtonState> {
    static constexpr std::array<std::pair<OutfitItemButtonState, const char*>, 3> entries{{
        {OutfitItemButtonState::locked, "locked"},
        {OutfitItemButtonState::unlocked, "unlocked"},
        {OutfitItemButtonState::equiped, "equiped"},
    }};
};

/// The colours of an item button by state; only the background ones are applied.
struct OutfitItemButtonStateColor {
    eng::Color iconLockedColor{1.0f, 1.0f, 1.0f, 1.0f};
    eng::Color backgroundLockedColor{0.62f, 0.65f, 0.70f, 1.0f};
    eng::Color iconUnlockedColor{1.0f, 1.0f, 1.0f, 1.0f};
    eng::Color backgroundUnlockedColor{0.96f, 0.95f, 0.92f, 1.0f};
    eng::Color iconEquipedColor{1.0f, 1.0f, 1.0f, 1.0f};
    eng::Color backgroundEquipedColor{0.74f, 0.92f, 0.78f, 1.0f};

    static void Describe(eng::StructBuilder<OutfitItemButtonStateColor>& b) {
        b.Field("iconLockedColor", &OutfitItemButtonStateColor::iconLockedColor)
            .Field("backgroundLockedColor", &OutfitItemButtonStateColor::backgroundLockedColor)
            .Field("iconUnlockedColor", &OutfitItemButtonStateColor::iconUnlockedColor)
            .Field("backgroundUnlockedColor", &OutfitItemButtonStateColor::backgroundUnlockedColor)
            .Field("iconEquipedColor", &OutfitItemButtonStateColor::iconEquipedColor)
            .Field("backgroundEquipedColor", &OutfitItemButtonStateColor::backgroundEquipedColor);
    }
};

/// One item on the outfit screen: its picture, price, and whether it is locked, owned or worn. A tap
/// previews it, or equips it when it is owned.
class OutfitItemButton : public eng::Component {
    FLIPFALL_COMPONENT(OutfitItemButton, eng::Component)
public:
    eng::Ref<OutfitCanvasManager> manager;
    int itemID = 0; // type index × 100 + index within the type
    eng::Ref<eng::Image> backgroundImage;
    eng::Ref<eng::Image> itemImage; // the item's picture is built under it
    eng::Ref<eng::Image> notificationImage;
    eng::Ref<eng::Image> lockImage;
    eng::Ref<eng::Image> equipedImage;
    eng::Ref<eng::Text> itemPriceText;
    OutfitItemButtonState buttonState = OutfitItemButtonState::locked;
    OutfitItemButtonStateColor statesColor;
    int currentEditorSortPosition = 0;
    eng::Ref<OutfitButtonsSorter> buttonsSorter;
    eng::Ref<eng::SceneObject> sortingGroupRoot; // the group the button belongs to

    static void Describe(eng::TypeBuilder<OutfitItemButton>& t);

    void SetButtonState(OutfitItemButtonState state);
    void SetLocked();
    void SetUnlocked();
    void SetEquiped();
    void SetNotification(bool on);
    void SetPrice(const std::string& text);
    void HandleClick();
};

/// A group of item buttons laid out in rows (authoring).
struct OutfitButtonSortingGroup {
    eng::Ref<eng::SceneObject> root;
    std::vector<eng::Ref<OutfitItemButton>> buttons;
    int rawLength = 4; // buttons per row; positive
    float topOffset = 0.0f;
    float rightOffset = 0.0f;
    float buttonWidth = 100.0f;
    float buttonHeight = 100.0f;
    float gapWidth = 0.0f;
    float gapHeight = 0.0f;

    static void Describe(eng::StructBuilder<OutfitButtonSortingGroup>& b) {
        b.Field("root", &OutfitButtonSortingGroup::root)
            .Field("buttons", &OutfitButtonSortingGroup::buttons)
            .Field("rawLength", &OutfitButtonSortingGroup::rawLength)
            .Field("topOffset", &OutfitButtonSortingGroup::topOffset)
            .Field("rightOffset", &OutfitButtonSortingGroup::rightOffset)
            .Field("buttonWidth", &OutfitButtonSortingGroup::buttonWidth)
            .Field("buttonHeight", &OutfitButtonSortingGroup::buttonHeight)
            .Field("gapWidth", &OutfitButtonSortingGroup::gapWidth)
            .Field("gapHeight", &OutfitButtonSortingGroup::gapHeight);
    }
};

/// Lays item buttons out in the rows of their groups (authoring).
class OutfitButtonsSorter : public eng::Component {
    FLIPFALL_COMPONENT(OutfitButtonsSorter, eng::Component)
public:
    std::vector<OutfitButtonSortingGroup> groups;

    static void Describe(eng::TypeBuilder<OutfitButtonsSorter>& t);

    void SetSortedPosition(int index, OutfitItemButton& button);
    /// The group of the button's sorting root, its buttons found afresh; none when there is none.
    OutfitButtonSortingGroup* GetGroup(const OutfitItemButton& button);
};

/// Gives every item button under `buttonsRoot` the first text among its children as its price text
/// (authoring).
class OutfitButtonHelper : public eng::Component {
    FLIPFALL_COMPONENT(OutfitButtonHelper, eng::Component)
public:
    eng::Ref<eng::SceneObject> buttonsRoot;

    static void Describe(eng::TypeBuilder<OutfitButtonHelper>& t);

    void SetButtonsTextPrice();
};
