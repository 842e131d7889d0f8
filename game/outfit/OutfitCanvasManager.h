#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class OutfitBarPropertyDisplayer;
class OutfitItem;
class OutfitItemButton;
class OutfitPropertyDisplayer;
class StickmanAnimationController;

enum class OutfitItemPurchaseState : int32_t { locked = 0, unlocked = 1, equiped = 2 };

template <> struct eng::EnumNames<OutfitItemPurchaseState> {
    static constexpr std::array<std::pair<OutfitItemPurchaseState, const char*>, 3> entries{{
        {OutfitItemPurchaseState::locked, "locked"},
        {OutfitItemPurchaseState::unlocked, "unlocked"},
        {OutfitItemPurchaseState::equiped, "equiped"},
    }};
};

/// A named number an item carries.
template <class T> class OutfitProperty {
public:
    virtual ~OutfitProperty() = default;
    virtual T GetValue() const = 0;
    virtual std::string GetPropertyName() const = 0;
};

/// One of an item's four properties: "bulletProtection", "protection", "weight", "agility".
class OutfitSerializableFloatProperty : public OutfitProperty<float> {
public:
    std::string name;
    float value = 0.0f;

    OutfitSerializableFloatProperty() = default;
    OutfitSerializableFloatProperty(std::string n, float v) : name(std::move(n)), value(v) {}

    static void Describe(eng::StructBuilder<OutfitSerializableFloatProperty>& b) {
        b.Field("name", &OutfitSerializableFloatProperty::name).Field("value", &OutfitSerializableFloatProperty::value);
    }

    float GetValue() const override { return value; }
    std::string GetPropertyName() const override { return name; }
};

/// One item of the outfit screen.
struct OutfitItemData {
    std::string outfitItemName; // shown to the player
    int outfitItemID = 0;       // type index × 100 + index within the type
    int price = 0;              // coins
    OutfitItemPurchaseState state = OutfitItemPurchaseState::locked;
    std::string outfitTemplate; // template path of the item's OutfitItem; none for the empty choice
    std::vector<OutfitSerializableFloatProperty> properties; // the four, in the game data's order

    static void Describe(eng::StructBuilder<OutfitItemData>& b) {
        b.Field("outfitItemName", &OutfitItemData::outfitItemName)
            .Field("outfitItemID", &OutfitItemData::outfitItemID)
            .Field("price", &OutfitItemData::price)
            .Field("state", &OutfitItemData::state)
            .Field("outfitTemplate", &OutfitItemData::outfitTemplate)
            .Field("properties", &OutfitItemData::properties);
    }
};

/// One type of item (helmets, chests, arms, feet): its items, the one worn and the one previewed.
struct OutfitItemTypeData {
    std::string typeName;
    int typeID = 0;
    int equipedItemID = 0;
    int selectedItemID = 0; // previewed; the worn one after loading
    std::vector<OutfitItemData> itemsData;

    static void Describe(eng::StructBuilder<OutfitItemTypeData>& b) {
        b.Field("typeName", &OutfitItemTypeData::typeName)
            .Field("typeID", &OutfitItemTypeData::typeID)
            .Field("equipedItemID", &OutfitItemTypeData::equipedItemID)
            .Field("selectedItemID", &OutfitItemTypeData::selectedItemID)
            .Field("itemsData", &OutfitItemTypeData::itemsData);
    }
};

/// The outfit shop: one tab per item type, a preview on a display figure seen by a camera of its own,
/// the four property bars, buying and equipping. It is also the keeper of the player's outfit: the
/// player's equipment holder asks it what to wear, and it sets the player's protection and agility
/// from the worn items' properties relative to the best possible sums.
///
/// Store keys: "outfit_items_" + item ID (0 locked, 1 owned, 2 worn) and "type_item_" + type index
/// (the worn item's ID; the type's empty choice, type × 100, when none is stored).
class OutfitCanvasManager : public eng::Component {
    FLIPFALL_COMPONENT(OutfitCanvasManager, eng::Component)
public:
    static constexpr int itemsTypeIDSeparator = 100;
    static constexpr const char* kItemStatePrefix = "outfit_items_";
    static constexpr const char* kTypeItemPrefix = "type_item_";
    static constexpr const char* kNoMoneyText = "Don't have enough money!";
    static constexpr const char* kOkText = "OK";
    static constexpr float kFadeTime = 0.3f;      // s
    static constexpr float kQuickFadeTime = 0.1f; // s, fade type 1

    eng::Ref<eng::Camera> canvasCamera;
    eng::Ref<eng::Camera> outfitCamera; // sees the display figure; on only while the screen is open
    eng::Ref<StickmanAnimationController> animationController; // the display figure
    eng::Ref<eng::Text> itemNameText;
    eng::Ref<eng::Text> itemPriceText;
    eng::Ref<eng::Image> itemIcon; // not written
    std::vector<eng::Ref<OutfitItemButton>> outfitItemButtons;
    std::vector<OutfitItemTypeData> items;
    std::vector<eng::Ref<OutfitItem>> currentModelEquipedItems; // what the display figure wears, per type
    eng::Ref<eng::Text> moneyText;
    eng::Ref<eng::SceneObject> unlockedItemBuyButton; // equips an owned item
    eng::Ref<eng::SceneObject> lockedItemBuyButton;   // buys a locked one
    std::vector<eng::Ref<OutfitPropertyDisplayer>> propertyDisplayers;         // the selected item's values
    std::vector<eng::Ref<OutfitBarPropertyDisplayer>> totalPropertyDisplayers; // one per property position
    std::array<float, GameData::outfitItemsPropertiesCount> maxPropertyValues{};
    std::vector<eng::Ref<eng::UIRect>> selectionFrames; // one per type
    std::vector<eng::Ref<eng::ScrollRect>> scrollRects; // one per type
    std::vector<eng::Ref<eng::SceneObject>> itemTypeGroups; // one per type, holding its buttons
    std::vector<eng::Ref<eng::UIRect>> itemTypeSwitches;    // the tabs
    eng::Color switchOffColor{0.62f, 0.65f, 0.70f, 1.0f};
    eng::Color switchOnColor{0.98f, 0.74f, 0.16f, 1.0f};
    int currentItemTypeID = 0; // the open tab
    std::vector<eng::Ref<eng::UIRect>> contentHolders; // scrolled by the lists
    int currentEdtorItemID = 0;
    bool initialized = false;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions;

    static void Describe(eng::TypeBuilder<OutfitCanvasManager>& t);

    void OnCreate() override;

    /// Opens (fade in, cameras on, lists at the top, first tab) or closes the screen (the player's
    /// twin dressed again).
    void Activate(bool activate);
    void Initialize();
    void UpdateData();
    void LoadData();
    void SaveData();
    void UpdateGraphics();
    void UpdateStickmanModel();
    void ClearStickmanModel();
    void SetupOnActivate();

    /// The worn items' templates, read from the store, type by type (none for an empty choice).
    std::vector<std::string> PlayerCurrentEquipedItems() const;
    void SetPlayerOutfitProperties();
    /// Per property position, the sum over the types of the selected (previewed) items.
    std::array<float, GameData::outfitItemsPropertiesCount> CalculateCurrentItemsProperties() const;
    /// Per property position, the sum over the types of the largest value among each type's items.
    std::array<float, GameData::outfitItemsPropertiesCount> CalculateMaxPropertyValues() const;
    float GetBulletProtectionPercent() const { return Share(0); }
    float GetCollisionProtectionPercent() const { return Share(1); }
    float GetAgilityPercent() const { return Share(3); }

    void HandleItemClick(int itemID, OutfitItemButton* button);
    void PurchaseSelectedItem();
    void SwitchToItemType(int typeID);
    void SetSelectionFrame(int itemTypeGroup, const OutfitItemButton* button);

    OutfitItemData* GetItem(int id);
    OutfitItemButton* GetButton(int id) const;
    OutfitItemData GetItemByOrder(int orderID) const;

    void FadeAlpha(bool inOrOut, eng::SceneObject* target, int fadeType);
    void SetItemButtonState(int itemID, OutfitItemPurchaseState state) { (void)itemID, (void)state; }

private:
    /// total[k] / max[k] over the worn items (a property nobody can have counts as 0).
    float Share(size_t k) const;
    /// Puts item `itemID` on: the type's worn item becomes merely owned.
    void EquipItem(int itemID);
    /// Dresses each item button's picture in its item, once: when the screen first opens, since a
    /// level that never opens it (a headless run) never shows them.
    void MakeItemPictures();
};
