#include "game/outfit/StuntShopManager.h"

#include "engine/platform/Prefs.h"
#include "game/outfit/ShopStuntInventoryCell.h"
#include "game/player/InGameStuntButton.h"
#include "game/services/AdManager.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/UIFader.h"

FLIPFALL_REGISTER_COMPONENT(StuntShopManager);

void StuntShopManager::Describe(eng::TypeBuilder<StuntShopManager>& t) {
    t.Field("inGameCanvasController", &StuntShopManager::inGameCanvasController)
        .Field("stuntCells", &StuntShopManager::stuntCells)
        .Field("stuntIcons", &StuntShopManager::stuntIcons)
        .Field("moneyText", &StuntShopManager::moneyText)
        .Field("fadeExceptions", &StuntShopManager::fadeExceptions)
        .Operation("LoadData", &StuntShopManager::LoadData)
        .Operation("Activate", &StuntShopManager::Activate)
        .Operation("FadeAlpha", &StuntShopManager::FadeAlpha);
}

void StuntShopManager::WriteFirstRunValues() {
    eng::Prefs& store = eng::Prefs::Current();
    store.SetInt(kFirstInitKey, 1);
    store.SetInt(std::string(kPurchasePrefix) + "stunt_flip_0", 1);
    store.SetInt(std::string(kPurchasePrefix) + "stunt_stretch_0", 1);
    store.SetString(std::string(kCellPrefix) + "0", "stunt_flip_0");
    store.SetString(std::string(kCellPrefix) + "1", "stunt_stretch_0");
    store.SetString(std::string(kCellSlotPrefix) + "0", kUnlocked);
    store.SetString(std::string(kCellSlotPrefix) + "1", kUnlocked);
    store.Save();
}

void StuntShopManager::LoadData() {
    eng::Prefs& store = eng::Prefs::Current();
    if (store.GetInt(kFirstInitKey, 0) == 0) WriteFirstRunValues();

    stuntsInfo = &GameData::GetStuntsInfo();
    if (stuntIcons.empty())
        if (const CanvasManager* canvases = CanvasManager::instance.Get()) stuntIcons = canvases->stuntIcons;

    for (StuntInfo& stunt : *stuntsInfo)
        if (store.GetInt(kPurchasePrefix + stunt.technicalStuntName, 0) == 1)
            stunt.purchaseState = StuntPurchaseState::purchased;

    InGameCanvasController* hud = inGameCanvasController.Get();
    for (size_t i = 0; i < stuntCells.size(); ++i) {
        ShopStuntInventoryCell* cell = stuntCells[i].Get();
        if (!cell) continue;
        // The loadout may hold more cells than the display has buttons; the extra cells show nowhere.
        InGameStuntButton* button =
            hud && i < hud->inGameStuntButtons.size() ? hud->inGameStuntButtons[i].Get() : nullptr;
        const std::string name =
            store.GetString(kCellPrefix + std::to_string(i), ShopStuntInventoryCell::emptyCellStunt);
        // A stored name that is not a stunt of the table leaves the cell empty.
        if (name != ShopStuntInventoryCell::emptyCellStunt && GetStuntInfo(name)) {
            cell->SetCellStunt(name);
            if (button) {
                button->SetStunt(name);
                button->SetStuntIcon(GetSpriteIcon(name));
            }
        } else {
            cell->ClearStunt();
            if (button) button->ActivateButton(false);
        }
        if (i > 0)
            cell->SetCellBlocked(store.GetString(kCellSlotPrefix + std::to_string(i), kLocked) != kUnlocked);
    }

    if (hud) hud->UpdateStuntsValues();
    RefreshStuntButtons();
}

void StuntShopManager::Activate(bool activate) {
    if (activate) UpdateMoneyText();
    // The banner would cover the loadout: it is hidden while the shop is open.
    if (auto* ads = Tavrin::Monetization::AdManager::instance.Get()) ads->EnableBanner(!activate);
}

void StuntShopManager::FadeAlpha(bool inOrOut) {
    UIFader::instance()->Fade(FadeSettings::Panel(&sceneObject(), inOrOut, kFadeTime, fadeExceptions));
}

void StuntShopManager::RefreshStuntButtons() {
    UpdateMoneyText();
    // The shelf's stunt buttons take their locked and unlocked looks here once the shop screen exists.
}

void StuntShopManager::UpdateMoneyText() {
    if (eng::Text* text = moneyText.Get()) text->text = GameData::instance()->GetFormatedMoneyText();
}

StuntInfo* StuntShopManager::GetStuntInfo(const std::string& technicalName) const {
    if (!stuntsInfo) return GameData::GetStunt(technicalName);
    for (StuntInfo& stunt : *stuntsInfo)
        if (stunt.technicalStuntName == technicalName) return &stunt;
    return nullptr;
}

std::string StuntShopManager::GetSpriteIcon(const std::string& technicalName) const {
    for (const StuntIcon& icon : stuntIcons)
        if (icon.stuntName == technicalName) return icon.stuntSprite;
    return {};
}

bool StuntShopManager::StuntIsEquiped(const std::string& technicalName) const {
    for (const auto& ref : stuntCells)
        if (const ShopStuntInventoryCell* cell = ref.Get(); cell && cell->currentCellStunt == technicalName)
            return true;
    return false;
}
