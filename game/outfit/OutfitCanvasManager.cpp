/*
 * Runs the outfit shop: it shows the items of one type at a time, previews a tapped item on a
 * model figure, and equips or sells it. The stored preferences decide: UpdateData reads them into
 * `items`, redraws the buttons and texts, and dresses the model anew. A change must therefore pass
 * through SaveData before UpdateData, or the reload overwrites it. Each type has an equipped ID,
 * which is stored, and a selected ID, which may be a mere preview and returns to the equipped one
 * at every load.
 */
#include "game/outfit/OutfitCanvasManager.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/outfit/EquipmentPlayerHolder.h"
#include "game/outfit/OutfitItem.h"
#include "game/outfit/OutfitItemButton.h"
#include "game/outfit/OutfitPropertyDisplayer.h"
#include "game/player/StickmanPlayer.h"
#include "game/services/AdManager.h"
#include "game/services/MAnalytics.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/UIFader.h"

#include <algorithm>
#include <limits>

FLIPFALL_REGISTER_COMPONENT(OutfitCanvasManager);

namespace {

// An item's ID is its type's index times this number, plus its place in the type's list. Were the
// separator 100, ID 203 would be place 3 of type 2, as 203 / 100 = 2 and 203 % 100 = 3. Place 0 is
// the type's empty choice. A type can hold no more items than the separator, or its IDs would run
// into the next type's.
constexpr int kSeparator = OutfitCanvasManager::itemsTypeIDSeparator;

InGameCanvasController* Display() {
    CanvasManager* canvases = CanvasManager::instance.Get();
    return canvases ? canvases->inGameCanvasController.Get() : nullptr;
}

// StickmanPlayer::instance is used only when there is no game controller; a controller without a
// player gives null.
StickmanPlayer* Player() {
    GameControllerBase* gc = GameControllerBase::instance();
    return gc ? gc->stickmanPlayer() : StickmanPlayer::instance.Get();
}

void SetImageColor(eng::UIRect* rect, eng::Color color) {
    if (!rect) return;
    if (eng::Image* image = rect->sceneObject().GetComponent<eng::Image>()) image->color = color;
}

} // namespace

void OutfitCanvasManager::Describe(eng::TypeBuilder<OutfitCanvasManager>& t) {
    t.Field("canvasCamera", &OutfitCanvasManager::canvasCamera)
        .Field("outfitCamera", &OutfitCanvasManager::outfitCamera)
        .Field("animationController", &OutfitCanvasManager::animationController)
        .Field("itemNameText", &OutfitCanvasManager::itemNameText)
        .Field("itemPriceText", &OutfitCanvasManager::itemPriceText)
        .Field("itemIcon", &OutfitCanvasManager::itemIcon)
        .Field("items", &OutfitCanvasManager::items)
        .Field("moneyText", &OutfitCanvasManager::moneyText)
        .Field("unlockedItemBuyButton", &OutfitCanvasManager::unlockedItemBuyButton)
        .Field("lockedItemBuyButton", &OutfitCanvasManager::lockedItemBuyButton)
        .Field("propertyDisplayers", &OutfitCanvasManager::propertyDisplayers)
        .Field("totalPropertyDisplayers", &OutfitCanvasManager::totalPropertyDisplayers)
        .Field("selectionFrames", &OutfitCanvasManager::selectionFrames)
        .Field("scrollRects", &OutfitCanvasManager::scrollRects)
        .Field("itemTypeGroups", &OutfitCanvasManager::itemTypeGroups)
        .Field("itemTypeSwitches", &OutfitCanvasManager::itemTypeSwitches)
        .Field("switchOffColor", &OutfitCanvasManager::switchOffColor)
        .Field("switchOnColor", &OutfitCanvasManager::switchOnColor)
        .Field("currentItemTypeID", &OutfitCanvasManager::currentItemTypeID)
        .Field("contentHolders", &OutfitCanvasManager::contentHolders)
        .Field("fadeExceptions", &OutfitCanvasManager::fadeExceptions)
        .Operation("Activate", &OutfitCanvasManager::Activate)
        .Operation("Initialize", &OutfitCanvasManager::Initialize)
        .Operation("UpdateData", &OutfitCanvasManager::UpdateData)
        .Operation("PurchaseSelectedItem", &OutfitCanvasManager::PurchaseSelectedItem)
        .Operation("SwitchToItemType", &OutfitCanvasManager::SwitchToItemType)
        .Operation("ClearStickmanModel", &OutfitCanvasManager::ClearStickmanModel)
        .Operation("UpdateStickmanModel", &OutfitCanvasManager::UpdateStickmanModel);
}

void OutfitCanvasManager::OnCreate() {
    // Activate may have initialized the screen already; a reload is then enough.
    if (!initialized) Initialize();
    else UpdateData();
}

// --- Opening and set-up ---------------------------------------------------------------------------

void OutfitCanvasManager::Activate(bool activate) {
    FadeAlpha(activate, nullptr, 0);
    // The banner would cover the shop's lists: it is hidden while the screen is open.
    if (auto* ads = Tavrin::Monetization::AdManager::instance.Get()) ads->EnableBanner(!activate);
    if (InGameCanvasController* hud = Display()) hud->FadeAlpha(!activate);
    for (const eng::Ref<eng::Camera>& camera : {canvasCamera, outfitCamera})
        if (eng::Camera* c = camera.Get()) c->sceneObject().SetActive(activate);
    if (activate) {
        // Either way the button list has been gathered by the time MakeItemPictures walks it, so
        // the pictures can't be made earlier.
        if (initialized) UpdateData();
        else Initialize();
        MakeItemPictures(); // only a screen that opens shows them
        SetupOnActivate();
        return;
    }
    // On closing, the player's animated figure is dressed again from the stored choice, so an item
    // that was only previewed doesn't carry over to it.
    if (StickmanPlayer* player = Player())
        if (EquipmentPlayerHolder* holder = player->equipmentHolder.Get()) holder->EquipAnimationController();
    if (InGameCanvasController* hud = Display()) hud->UpdateMoneyText();
}

void OutfitCanvasManager::Initialize() {
    initialized = true;
    // The pieces come off before the slots are reset, because the slots hold the references needed
    // to remove them.
    ClearStickmanModel();
    currentModelEquipedItems.assign(items.size(), {});
    // The maxima and the button list have to be ready before SwitchToItemType, which ends in
    // UpdateData: the total bars divide by the maxima, and the selection frames and buttons are
    // found through the list.
    maxPropertyValues = CalculateMaxPropertyValues();
    outfitItemButtons.clear();
    for (const eng::Ref<eng::SceneObject>& group : itemTypeGroups) {
        std::vector<OutfitItemButton*> found;
        if (eng::SceneObject* root = group.Get()) root->GetComponentsInChildren(found, true);
        for (OutfitItemButton* button : found)
            outfitItemButtons.emplace_back(button);
    }
    SwitchToItemType(currentItemTypeID);
    // SwitchToItemType returns without loading when currentItemTypeID is out of range; this call
    // still loads the stored outfit and dresses the model in that case.
    UpdateData();
}

void OutfitCanvasManager::MakeItemPictures() {
    for (const eng::Ref<OutfitItemButton>& ref : outfitItemButtons) {
        OutfitItemButton* button = ref.Get();
        eng::Image* image = button ? button->itemImage.Get() : nullptr;
        const OutfitItemData* item = button ? GetItem(button->itemID) : nullptr;
        if (!image || !item || item->outfitTemplate.empty()) continue;
        // A child under the image marks the picture as done, so opening the screen again doesn't
        // stack a second one on it.
        if (image->sceneObject().transform().childCount() > 0) continue; // made before
        eng::SceneObject* source = eng::Resources::Load(item->outfitTemplate);
        if (!source) continue;
        // The copy serves only to call Equip with the image's rectangle as the target. It is
        // destroyed below whether or not it carries an OutfitItem.
        eng::SceneObject* copy = engine().Instantiate(*source);
        if (OutfitItem* piece = copy->GetComponent<OutfitItem>())
            piece->Equip(EquipTargetType::ui_image, nullptr, &image->rectTransform());
        engine().Destroy(*copy);
    }
}

void OutfitCanvasManager::SetupOnActivate() {
    for (const eng::Ref<eng::UIRect>& holder : contentHolders)
        if (eng::UIRect* rect = holder.Get()) rect->anchoredPositionY = 0.0f;
    // Each opening starts on the first type, whichever was shown last. The switch also reloads the
    // data and drops previews.
    SwitchToItemType(0);
}

void OutfitCanvasManager::FadeAlpha(bool inOrOut, eng::SceneObject* target, int fadeType) {
    // Type 0 fades over kFadeTime and type 1 over kQuickFadeTime; other values do nothing. A null
    // target stands for the screen's own object.
    if (fadeType != 0 && fadeType != 1) return;
    UIFader::instance()->Fade(FadeSettings::Panel(target ? target : &sceneObject(), inOrOut,
                                                  fadeType == 0 ? kFadeTime : kQuickFadeTime, fadeExceptions));
}

// --- Data ----------------------------------------------------------------------------------------

void OutfitCanvasManager::UpdateData() {
    LoadData();
    UpdateGraphics();
    UpdateStickmanModel();
}

void OutfitCanvasManager::LoadData() {
    const eng::Prefs& store = eng::Prefs::Current();
    for (OutfitItemTypeData& type : items)
        for (size_t j = 0; j < type.itemsData.size(); ++j) {
            OutfitItemData& item = type.itemsData[j];
            int state = store.GetInt(kItemStatePrefix + std::to_string(item.outfitItemID), 0);
            if (j == 0 && state < 2) state = 1; // the empty choice is always owned
            // The clamp keeps a stray stored number within the three states: 7 becomes 2 and -1
            // becomes 0.
            item.state = OutfitItemPurchaseState(std::clamp(state, 0, 2));
        }
    for (size_t i = 0; i < items.size(); ++i) {
        OutfitItemTypeData& type = items[i];
        const int empty = int(i) * kSeparator;
        int e = store.GetInt(kTypeItemPrefix + std::to_string(i), empty);
        // The ID must belong to this type and lie within its list. With a separator of 100 and ten
        // items in type 2, 305 fails as type 3 and 240 fails as place 40. Negative numbers need
        // their own test: -1 / 100 is 0 and -1 % 100 is -1, so -1 would otherwise pass for type 0
        // and index the list out of range.
        if (e / kSeparator != int(i) || e % kSeparator >= int(type.itemsData.size()) || e < 0) {
            eng::Log::Warning("The stored outfit \"" + std::string(kTypeItemPrefix) + std::to_string(i) +
                              "\" = " + std::to_string(e) + " is no item of its type; the type wears nothing");
            e = empty;
        }
        type.equipedItemID = type.selectedItemID = e;
        // The type's stored ID has the last word on what is worn, over the item's own stored
        // state. EquipItem relies on this, as it doesn't mark the new item itself.
        if (!type.itemsData.empty()) type.itemsData[size_t(e % kSeparator)].state = OutfitItemPurchaseState::equiped;
        SetSelectionFrame(int(i), GetButton(e));
    }
    // This has to follow the loop. The property sums run over the selected items, which now equal
    // the equipped ones, so a preview doesn't count towards the player's protection and agility
    // here.
    SetPlayerOutfitProperties();
}

// Stores the states and the equipped IDs but not the selected IDs, which is why a preview is gone
// after the next load.
void OutfitCanvasManager::SaveData() {
    eng::Prefs& store = eng::Prefs::Current();
    for (const OutfitItemTypeData& type : items)
        for (const OutfitItemData& item : type.itemsData)
            store.SetInt(kItemStatePrefix + std::to_string(item.outfitItemID), int(item.state));
    for (size_t i = 0; i < items.size(); ++i)
        store.SetInt(kTypeItemPrefix + std::to_string(i), items[i].equipedItemID);
    store.Save();
}

// Reads the store and not the selected items, so the result is the worn outfit even while the
// screen shows a preview.
std::vector<std::string> OutfitCanvasManager::PlayerCurrentEquipedItems() const {
    const eng::Prefs& store = eng::Prefs::Current();
    std::vector<std::string> templates;
    for (size_t i = 0; i < items.size(); ++i) {
        const int id = store.GetInt(kTypeItemPrefix + std::to_string(i), int(i) * kSeparator);
        const int index = id % kSeparator;
        // Place 0 is the empty choice and has nothing to put on. An ID of another type or beyond
        // the list is passed over too, which leaves that type bare, just as LoadData falls back to
        // the empty choice.
        if (index <= 0 || id / kSeparator != int(i) || index >= int(items[i].itemsData.size())) continue;
        const std::string& path = items[i].itemsData[size_t(index)].outfitTemplate;
        if (!path.empty()) templates.push_back(path);
    }
    return templates;
}

// --- Properties ----------------------------------------------------------------------------------

std::array<float, GameData::outfitItemsPropertiesCount> OutfitCanvasManager::CalculateCurrentItemsProperties() const {
    std::array<float, GameData::outfitItemsPropertiesCount> total{};
    for (const OutfitItemTypeData& type : items) {
        const int index = type.selectedItemID % kSeparator;
        if (index < 0 || index >= int(type.itemsData.size())) continue;
        const auto& properties = type.itemsData[size_t(index)].properties;
        for (size_t k = 0; k < total.size() && k < properties.size(); ++k)
            total[k] += properties[k].GetValue();
    }
    return total;
}

// Finds the highest total an outfit can reach for each property by adding up the best value of
// every type, since one item of each type is worn at a time. If the best values are 10 in one type
// and 25 in another, the maximum is 35.
std::array<float, GameData::outfitItemsPropertiesCount> OutfitCanvasManager::CalculateMaxPropertyValues() const {
    std::array<float, GameData::outfitItemsPropertiesCount> max{};
    for (size_t k = 0; k < max.size(); ++k)
        for (const OutfitItemTypeData& type : items) {
            // Starting from lowest() and not from 0 lets a negative value be a type's best. It
            // also marks a type in which no item has this property, and such a type adds nothing.
            float best = std::numeric_limits<float>::lowest();
            for (const OutfitItemData& item : type.itemsData)
                if (k < item.properties.size()) best = std::max(best, item.properties[k].GetValue());
            if (best > std::numeric_limits<float>::lowest()) max[k] += best;
        }
    return max;
}

// Gives the selected items' part of the best possible total: 7 out of 35 is 0.2. The maximum is
// worked out here, so the result doesn't depend on Initialize having filled maxPropertyValues. A
// maximum of 0 or less gives 0 and avoids the division. `k` must be below
// outfitItemsPropertiesCount.
float OutfitCanvasManager::Share(size_t k) const {
    const float max = CalculateMaxPropertyValues()[k];
    return max > 0.0f ? CalculateCurrentItemsProperties()[k] / max : 0.0f;
}

void OutfitCanvasManager::SetPlayerOutfitProperties() {
    StickmanPlayer* player = Player();
    if (!player) return;
    player->bulletDamageOutfitProtectionPercent = GetBulletProtectionPercent();
    player->collisionDamageOutfitProtectionPercent = GetCollisionProtectionPercent();
    player->agilityPercent = GetAgilityPercent();
}

// --- Drawing -------------------------------------------------------------------------------------

void OutfitCanvasManager::UpdateGraphics() {
    // Only the current type is drawn; the buttons of another type are refreshed when
    // SwitchToItemType makes it current.
    if (currentItemTypeID < 0 || currentItemTypeID >= int(items.size())) return;
    const OutfitItemTypeData& type = items[size_t(currentItemTypeID)];
    for (const OutfitItemData& item : type.itemsData)
        if (OutfitItemButton* button = GetButton(item.outfitItemID)) {
            // The cast carries the state's number over unchanged, so both enums have to number
            // their states alike.
            button->SetButtonState(OutfitItemButtonState(item.state));
            button->SetPrice(std::to_string(item.price) + "$");
        }
    const OutfitItemData* selected = GetItem(type.selectedItemID);
    // Properties find their displayer by name, and the first match takes the value. A property
    // without a matching displayer is not shown.
    if (selected)
        for (const OutfitSerializableFloatProperty& property : selected->properties)
            for (const eng::Ref<OutfitPropertyDisplayer>& ref : propertyDisplayers)
                if (OutfitPropertyDisplayer* displayer = ref.Get();
                    displayer && displayer->PropertyName() == property.GetPropertyName()) {
                    displayer->SetPropertyValue(property.GetValue());
                    break;
                }
    const auto total = CalculateCurrentItemsProperties();
    // The total bars go by position: bar k shows property k as a share of its maximum, or 0 when
    // there is no positive maximum to divide by.
    for (size_t k = 0; k < totalPropertyDisplayers.size() && k < total.size(); ++k)
        if (OutfitBarPropertyDisplayer* bar = totalPropertyDisplayers[k].Get())
            bar->SetPropertyValue(maxPropertyValues[k] > 0.0f ? total[k] / maxPropertyValues[k] : 0.0f);
    if (selected) {
        if (eng::Text* name = itemNameText.Get()) name->text = selected->outfitItemName;
        // An equipped item counts as unlocked here, so it shows the equip button too;
        // PurchaseSelectedItem does nothing for it.
        const bool locked = selected->state == OutfitItemPurchaseState::locked;
        if (eng::Text* price = itemPriceText.Get())
            price->text = locked ? std::to_string(selected->price) + "$" : "unlocked";
        if (eng::SceneObject* buy = lockedItemBuyButton.Get()) buy->SetActive(locked);
        if (eng::SceneObject* equip = unlockedItemBuyButton.Get()) equip->SetActive(!locked);
    }
    if (eng::Text* money = moneyText.Get()) money->text = GameData::instance()->GetFormatedMoneyText();
}

// The slots keep their references after this; the callers reset or replace them.
void OutfitCanvasManager::ClearStickmanModel() {
    for (eng::Ref<OutfitItem>& slot : currentModelEquipedItems)
        if (OutfitItem* item = slot.Get()) item->Unequip();
}

// Takes everything off and dresses the model again from the selected items, so previews show on
// it. Slot i belongs to type i.
void OutfitCanvasManager::UpdateStickmanModel() {
    ClearStickmanModel();
    currentModelEquipedItems.resize(items.size());
    StickmanAnimationController* model = animationController.Get();
    for (size_t i = 0; i < items.size(); ++i) {
        // Emptied up front, so a type skipped below doesn't hold on to the piece that was just
        // taken off.
        currentModelEquipedItems[i].Reset();
        const OutfitItemData* item = GetItem(items[i].selectedItemID);
        // Place 0 is the empty choice: the type stays bare on the model.
        if (!model || !item || items[i].selectedItemID % kSeparator == 0 || item->outfitTemplate.empty()) continue;
        eng::SceneObject* source = eng::Resources::Load(item->outfitTemplate);
        OutfitItem* piece = source ? engine().Instantiate(*source)->GetComponent<OutfitItem>() : nullptr;
        if (!piece) continue;
        piece->Equip(EquipTargetType::animation_model, model, nullptr);
        currentModelEquipedItems[i] = piece;
    }
}

// --- Choosing and buying -------------------------------------------------------------------------

void OutfitCanvasManager::SwitchToItemType(int typeID) {
    if (typeID < 0 || typeID >= int(items.size())) return;
    const int old = currentItemTypeID;
    // The new list takes over the old list's scroll position, provided the type really changes and
    // both types have a scroll rect.
    if (typeID != old && size_t(typeID) < scrollRects.size() && old >= 0 && size_t(old) < scrollRects.size())
        if (eng::ScrollRect* from = scrollRects[size_t(old)].Get())
            if (eng::ScrollRect* to = scrollRects[size_t(typeID)].Get())
                to->SetVerticalNormalizedPosition(from->verticalNormalizedPosition());
    for (size_t i = 0; i < itemTypeGroups.size(); ++i)
        if (eng::SceneObject* group = itemTypeGroups[i].Get()) group->SetActive(int(i) == typeID);
    // Previews in the type being left and in the one being opened go back to what is worn.
    for (const int t : {old, typeID})
        if (t >= 0 && t < int(items.size())) items[size_t(t)].selectedItemID = items[size_t(t)].equipedItemID;
    // The old tab is switched off before the new one is switched on. When both are the same tab,
    // as at set-up, it has to end up last among its siblings and in the on colour; the reverse
    // order would leave it looking switched off.
    if (old >= 0 && size_t(old) < itemTypeSwitches.size())
        if (eng::UIRect* tab = itemTypeSwitches[size_t(old)].Get()) {
            tab->transform().SetAsFirstSibling();
            SetImageColor(tab, switchOffColor);
        }
    if (size_t(typeID) < itemTypeSwitches.size())
        if (eng::UIRect* tab = itemTypeSwitches[size_t(typeID)].Get()) {
            tab->transform().SetAsLastSibling();
            SetImageColor(tab, switchOnColor);
        }
    // Set before UpdateData, because UpdateGraphics draws the type named here.
    currentItemTypeID = typeID;
    UpdateData();
}

void OutfitCanvasManager::SetSelectionFrame(int itemTypeGroup, const OutfitItemButton* button) {
    if (itemTypeGroup < 0 || size_t(itemTypeGroup) >= selectionFrames.size()) return;
    eng::UIRect* frame = selectionFrames[size_t(itemTypeGroup)].Get();
    if (!frame) return;
    if (eng::Image* image = frame->sceneObject().GetComponent<eng::Image>()) image->SetEnabled(true);
    // Without a button the frame still shows but stays where it was. The anchored position is
    // copied as it is, so frame and button need matching anchors and parents to line up.
    if (button) frame->SetAnchoredPosition(eng::UIRect::Of(button->sceneObject()).anchoredPosition());
}

void OutfitCanvasManager::HandleItemClick(int itemID, OutfitItemButton* button) {
    (void)button; // the button of the ID is looked up, whichever was tapped
    OutfitItemData* item = GetItem(itemID);
    if (!item) return;
    // GetItem has found the item, so this index is within `items`.
    const int t = itemID / kSeparator;
    items[size_t(t)].selectedItemID = itemID;
    SetSelectionFrame(t, GetButton(itemID));
    // An owned item is put on at the first tap, with no further confirmation. EquipItem ends in
    // UpdateData, so the drawing below isn't needed on that path.
    if (item->state == OutfitItemPurchaseState::unlocked) {
        EquipItem(itemID);
        return;
    }
    UpdateGraphics(); // locked or worn: a preview only
    UpdateStickmanModel();
}

// `itemID` must be an existing item's ID, as both callers have checked by looking it up. The new
// item is saved with its unlocked state, and the reload in UpdateData then marks it as equipped
// from the type's stored ID.
void OutfitCanvasManager::EquipItem(int itemID) {
    const int t = itemID / kSeparator;
    OutfitItemTypeData& type = items[size_t(t)];
    // The item worn so far has to give up its equipped state before the save, or it would be
    // loaded as equipped alongside the new one.
    if (OutfitItemData* worn = GetItem(type.equipedItemID)) worn->state = OutfitItemPurchaseState::unlocked;
    type.equipedItemID = itemID;
    SaveData();
    UpdateData();
}

void OutfitCanvasManager::PurchaseSelectedItem() {
    if (currentItemTypeID < 0 || currentItemTypeID >= int(items.size())) return;
    // The button acts on the selected item of the current type, which may differ from the worn one
    // when a locked item is being previewed.
    const int id = items[size_t(currentItemTypeID)].selectedItemID;
    OutfitItemData* item = GetItem(id);
    if (!item) return;
    switch (item->state) {
    case OutfitItemPurchaseState::unlocked: EquipItem(id); return;
    case OutfitItemPurchaseState::equiped: return;
    case OutfitItemPurchaseState::locked: break;
    }
    DialogWindow* dialog = DialogWindow::instance.Get();
    if (!dialog) return;
    // A balance equal to the price is enough: 500 coins buy an item for 500 and leave 0.
    if (GameData::instance()->money() < item->price) {
        dialog->ShowDefaultNotification(kNoMoneyText, kOkText, [] {});
        return;
    }
    dialog->ShowWindow("Do you want to purchase " + item->outfitItemName + " for " + std::to_string(item->price) +
                           "$ ?",
                       {DialogButtonSettings{"No", dialog->defaultNoColor, [] {}},
                        DialogButtonSettings{"Yes", dialog->defaultYesColor, [this, id] {
                                                 // The answer comes later, so the item is looked up
                                                 // again by its ID and the balance is compared with
                                                 // the price once more; coins spent while the window
                                                 // was open would otherwise take the balance below
                                                 // zero.
                                                 OutfitItemData* bought = GetItem(id);
                                                 GameData& data = *GameData::instance();
                                                 if (!bought || data.money() < bought->price) return;
                                                 data.SetMoneyUnsaved(data.money() - bought->price);
                                                 if (MAnalytics* analytics = MAnalytics::inst.Get())
                                                     analytics->Analytics_SendEvent_BuyItem("oufit", bought->outfitItemName);
                                                 OutfitItemTypeData& type = items[size_t(id / kSeparator)];
                                                 // The old item is released before the new one is
                                                 // marked, so the type has one equipped item when the
                                                 // states are saved.
                                                 if (OutfitItemData* worn = GetItem(type.equipedItemID))
                                                     worn->state = OutfitItemPurchaseState::unlocked;
                                                 bought->state = OutfitItemPurchaseState::equiped;
                                                 type.equipedItemID = type.selectedItemID = id;
                                                 // Saving has to come before UpdateData, which reads
                                                 // the states back from the store and would otherwise
                                                 // undo the purchase in memory.
                                                 SaveData(); // the coins and the item in one save
                                                 UpdateData();
                                             }}});
}

// --- Look-ups ------------------------------------------------------------------------------------

OutfitItemData* OutfitCanvasManager::GetItem(int id) {
    if (id < 0) return nullptr;
    const size_t t = size_t(id / kSeparator);
    const size_t i = size_t(id % kSeparator);
    if (t >= items.size() || i >= items[t].itemsData.size()) return nullptr;
    return &items[t].itemsData[i];
}

// Searches the buttons gathered by Initialize; before that, or for an item without a button, the
// result is null.
OutfitItemButton* OutfitCanvasManager::GetButton(int id) const {
    for (const eng::Ref<OutfitItemButton>& ref : outfitItemButtons)
        if (OutfitItemButton* button = ref.Get(); button && button->itemID == id) return button;
    return nullptr;
}

// Counts through the types one after another, regardless of IDs. With 3 items in the first type
// and 4 in the second, order 4 is place 1 of the second type. The result is a copy, so changing it
// leaves `items` as it was; an order outside the range gives a default item.
OutfitItemData OutfitCanvasManager::GetItemByOrder(int orderID) const {
    int n = 0;
    for (const OutfitItemTypeData& type : items)
        for (const OutfitItemData& item : type.itemsData)
            if (n++ == orderID) return item;
    return {};
}
