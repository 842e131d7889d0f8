/*
 * Runs the stunt shop as drag and drop over a loadout kept in eng::Prefs. LoadData copies the
 * store into the shared stunt table, the shelf, the cells and the in-game buttons; later changes
 * happen in memory and SaveData writes them back, so LoadData has to run before anything that
 * saves. A drag records its button in dragedStuntButton and the cell under it in hoveredStuntCell;
 * the end-of-drag methods read both to place, swap, buy or send home, then clear them. Purchases
 * go through AskToBuy, whose answer can come after the drag has ended, so its callbacks carry
 * their own references.
 */
#include "game/outfit/StuntShopManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Prefs.h"
#include "game/outfit/ShopStuntButton.h"
#include "game/outfit/ShopStuntInventoryCell.h"
#include "game/outfit/StuntShopDragBack.h"
#include "game/player/CustomButton.h"
#include "game/player/InGameStuntButton.h"
#include "game/services/AdManager.h"
#include "game/services/MAnalytics.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/UIFader.h"

FLIPFALL_REGISTER_COMPONENT(StuntShopManager);

// dragedStuntButton, hoveredStuntCell and stuntsInfo are not described here: they are run-time
// state, filled by the drag events and by LoadData.
void StuntShopManager::Describe(eng::TypeBuilder<StuntShopManager>& t) {
    t.Field("inGameCanvasController", &StuntShopManager::inGameCanvasController)
        .Field("stuntButtons", &StuntShopManager::stuntButtons)
        .Field("stuntCells", &StuntShopManager::stuntCells)
        .Field("dragBack", &StuntShopManager::dragBack)
        .Field("buyStuntDragMask", &StuntShopManager::buyStuntDragMask)
        .Field("stuntIcons", &StuntShopManager::stuntIcons)
        .Field("moneyText", &StuntShopManager::moneyText)
        .Field("stuntNameText", &StuntShopManager::stuntNameText)
        .Field("stuntDescriptionText", &StuntShopManager::stuntDescriptionText)
        .Field("stuntPriceText", &StuntShopManager::stuntPriceText)
        .Field("fadeExceptions", &StuntShopManager::fadeExceptions)
        .Operation("LoadData", &StuntShopManager::LoadData)
        .Operation("Activate", &StuntShopManager::Activate)
        .Operation("FadeAlpha", &StuntShopManager::FadeAlpha)
        .Operation("SaveData", &StuntShopManager::SaveData)
        .Operation("RefreshStuntButtons", &StuntShopManager::RefreshStuntButtons)
        .Operation("UnlockCellSlot", &StuntShopManager::UnlockCellSlot);
}

// The two stunts are written as owned as well as placed, because LoadData takes ownership from the
// purchase keys alone; a stunt with only a cell entry would sit in the loadout while its shelf
// button showed as locked. The names must match technicalStuntName in the stunt table, or LoadData
// leaves the cells empty.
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
    // A missing flag reads as 0, so a fresh store gets the starting loadout before anything below
    // reads it.
    if (store.GetInt(kFirstInitKey, 0) == 0) WriteFirstRunValues();

    stuntsInfo = &GameData::GetStuntsInfo();
    if (stuntIcons.empty())
        if (const CanvasManager* canvases = CanvasManager::instance.Get()) stuntIcons = canvases->stuntIcons;

    for (const auto& ref : stuntButtons)
        if (ShopStuntButton* button = ref.Get()) {
            // The whole shelf is initialised before the cell loop below moves the equipped buttons
            // into their cells.
            button->InitializeOnStart();
            if (eng::Image* image = button->stuntImage.Get()) image->sprite = GetSpriteIcon(button->stuntName);
        }

    // The store is the truth between visits: the shared table takes its purchases both ways.
    for (StuntInfo& stunt : *stuntsInfo)
        stunt.purchaseState = store.GetInt(kPurchasePrefix + stunt.technicalStuntName, 0) == 1
                                  ? StuntPurchaseState::purchased
                                  : StuntPurchaseState::none;

    // Cell by cell, the stored name goes to three places that have to agree: the shelf button, the
    // cell and the in-game button with the same index. Each of the three may be absent on its own,
    // as when a level has no shelf, and the others are still filled.
    InGameCanvasController* hud = inGameCanvasController.Get();
    for (size_t i = 0; i < stuntCells.size(); ++i) {
        ShopStuntInventoryCell* cell = stuntCells[i].Get();
        if (!cell) continue;
        // The loadout may hold more cells than the display has buttons; the extra cells show nowhere.
        InGameStuntButton* inGame =
            hud && i < hud->inGameStuntButtons.size() ? hud->inGameStuntButtons[i].Get() : nullptr;
        const std::string name =
            store.GetString(kCellPrefix + std::to_string(i), ShopStuntInventoryCell::emptyCellStunt);
        // A stored name that is not a stunt of the table leaves the cell empty.
        if (name != ShopStuntInventoryCell::emptyCellStunt && GetStuntInfo(name)) {
            if (ShopStuntButton* button = GetStuntButton(name)) {
                button->dragState = StuntDragState::seted_to_cell;
                // The cell position is stored first because the move that follows takes no
                // argument. The button is put there at once, without the glide PlaceInCell uses,
                // since nobody dragged it.
                button->startCellPosition = cell->CellPosition();
                button->InstantlyReturnToCellPosition();
                button->EnableRaycastTargets(false);
            }
            cell->SetCellStunt(name);
            if (inGame) {
                inGame->SetStunt(name);
                inGame->SetStuntIcon(GetSpriteIcon(name));
            }
        } else {
            // The in-game button is switched off too, so an empty cell leaves no stunt from an
            // earlier load in play.
            cell->ClearStunt();
            if (inGame) inGame->ActivateButton(false);
        }
        // A cell past the first is blocked unless its key holds exactly kUnlocked. With no entry
        // for "cell_slot_2" the default kLocked is read and cell 2 is blocked.
        if (i > 0)
            cell->SetCellBlocked(store.GetString(kCellSlotPrefix + std::to_string(i), kLocked) != kUnlocked);
    }

    if (hud) hud->UpdateStuntsValues();
    // Comes last because it reads the purchase states set above to choose between the locked and
    // unlocked look.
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

// Writes memory over the store without comparing the two: a stunt not marked purchased is stored
// as 0 even if the store held 1. Callers therefore finish changing cells, coins and purchase
// states before they call it. A cell whose reference is empty keeps its stored entry.
void StuntShopManager::SaveData() {
    eng::Prefs& store = eng::Prefs::Current();
    for (size_t i = 0; i < stuntCells.size(); ++i)
        if (const ShopStuntInventoryCell* cell = stuntCells[i].Get())
            store.SetString(kCellPrefix + std::to_string(i), cell->currentCellStunt);
    // A stunt without a technical name is skipped, as its key would be the bare prefix, shared by
    // all such stunts.
    for (const StuntInfo& stunt : GameData::GetStuntsInfo())
        if (!stunt.technicalStuntName.empty())
            store.SetInt(kPurchasePrefix + stunt.technicalStuntName,
                         stunt.purchaseState == StuntPurchaseState::purchased ? 1 : 0);
    store.Save();
    RefreshStuntButtons();
}

// Brings the shelf in line with the table and the coins. It has to run after either changes,
// because one purchase can make other stunts unaffordable and so end their notifications. A button
// whose stunt is not in the table keeps its present look.
void StuntShopManager::RefreshStuntButtons() {
    UpdateMoneyText();
    const int money = GameData::instance()->money();
    for (const auto& ref : stuntButtons) {
        ShopStuntButton* button = ref.Get();
        const StuntInfo* stunt = button ? GetStuntInfo(button->stuntName) : nullptr;
        if (!stunt) continue;
        const bool owned = stunt->purchaseState == StuntPurchaseState::purchased;
        if (owned) button->SetUnlocked();
        else button->SetLocked();
        // The notification marks what could be bought now. With 500 coins, a stunt at 300 shows
        // it, one at 700 does not, and an owned one does not at any price.
        button->ActivateNotification(!owned && money >= stunt->price);
    }
}

void StuntShopManager::UpdateMoneyText() {
    if (eng::Text* text = moneyText.Get()) text->text = GameData::instance()->GetFormatedMoneyText();
}

void StuntShopManager::UpdateStuntInfo(const std::string& technicalName) {
    if (const StuntInfo* stunt = GetStuntInfo(technicalName)) UpdateStuntInfo(*stunt);
}

// The price text depends on purchaseState, so BuyStunt calls this after marking the stunt: one at
// 300 shows "300$" before the purchase and nothing after it.
void StuntShopManager::UpdateStuntInfo(const StuntInfo& stunt) {
    if (eng::Text* text = stuntNameText.Get()) text->text = stunt.userStuntName;
    if (eng::Text* text = stuntDescriptionText.Get()) text->text = stunt.description;
    if (eng::Text* text = stuntPriceText.Get())
        text->text = stunt.purchaseState == StuntPurchaseState::purchased ? "" : std::to_string(stunt.price) + "$";
}

// Uses the same limit as AskToBuy and BuyStunt, where coins equal to the price are enough: 300
// coins allow a drag of a stunt at 300. The three have to stay alike, or a drag could start that
// can only end in the no-money message.
bool StuntShopManager::CanBeDragged(const ShopStuntButton& button) const {
    const StuntInfo* stunt = GetStuntInfo(button.stuntName);
    if (!stunt) return false;
    return stunt->purchaseState == StuntPurchaseState::purchased || GameData::instance()->money() >= stunt->price;
}

// Returns a pointer into the shared table, so changing purchaseState through it changes what
// SaveData writes. Before LoadData has set stuntsInfo the lookup goes to GameData instead. The
// pointer holds only as long as the table's vector is not resized.
StuntInfo* StuntShopManager::GetStuntInfo(const std::string& technicalName) const {
    if (!stuntsInfo) return GameData::GetStunt(technicalName);
    for (StuntInfo& stunt : *stuntsInfo)
        if (stunt.technicalStuntName == technicalName) return &stunt;
    return nullptr;
}

ShopStuntButton* StuntShopManager::GetStuntButton(const std::string& technicalName) const {
    for (const auto& ref : stuntButtons)
        if (ShopStuntButton* button = ref.Get(); button && button->stuntName == technicalName) return button;
    return nullptr;
}

// The first match wins, so a stunt is expected in one cell at most. The moves below keep to that
// by clearing or overwriting the cell a stunt leaves.
ShopStuntInventoryCell* StuntShopManager::GetStuntCell(const std::string& technicalName) const {
    for (const auto& ref : stuntCells)
        if (ShopStuntInventoryCell* cell = ref.Get(); cell && cell->currentCellStunt == technicalName) return cell;
    return nullptr;
}

bool StuntShopManager::StuntIsEquiped(const std::string& technicalName) const {
    return GetStuntCell(technicalName) != nullptr;
}

std::string StuntShopManager::GetSpriteIcon(const std::string& technicalName) const {
    for (const StuntIcon& icon : stuntIcons)
        if (icon.stuntName == technicalName) return icon.stuntSprite;
    return {};
}

eng::UIRect* StuntShopManager::GetStuntCellIconRect(const std::string& technicalName) const {
    const ShopStuntButton* button = GetStuntButton(technicalName);
    eng::Image* image = button ? button->stuntImage.Get() : nullptr;
    return image ? &image->rectTransform() : nullptr;
}

void StuntShopManager::SetTopButOneLayer(eng::Transform& t, int offset) {
    const eng::Transform* parent = t.parent();
    // With 5 children, offset 0 gives index 4, the last place, and offset 1 gives index 3, just
    // below it.
    if (parent) t.SetSiblingIndex(parent->childCount() - 1 - offset);
}

// Only the slot key is set here, since SaveData does not write slot keys; its Save call then
// stores this one along with the rest.
void StuntShopManager::UnlockCellSlot(int cellID) {
    eng::Prefs::Current().SetString(kCellSlotPrefix + std::to_string(cellID), kUnlocked);
    SaveData(); // one save: the open cell, the loadout and the coins the caller set
}

// --- Dragging ------------------------------------------------------------------------------------

void StuntShopManager::SendHome(ShopStuntButton& button) {
    button.dragState = StuntDragState::none;
    button.ReturnToStartPosition();
    button.EnableRaycastTargets(true);
}

// Does not clear the cell the button came from. The caller has to clear or refill that one, or the
// stunt would be listed twice and saved that way.
void StuntShopManager::PlaceInCell(ShopStuntButton& button, ShopStuntInventoryCell& cell) {
    button.dragState = StuntDragState::seted_to_cell;
    button.startCellPosition = cell.CellPosition();
    button.ReturnToCellPosition();
    cell.SetCellStunt(button.stuntName);
}

void StuntShopManager::SetDragedStuntButton(ShopStuntButton* button) {
    dragedStuntButton = button;
    if (button) SetTopButOneLayer(button->sceneObject().transform(), -1);
}

// The drag-back area is raised first and the button second, so that among shared siblings the
// button ends above the area it is dragged over.
void StuntShopManager::SetDragedStuntButtonFromCell(ShopStuntButton* button) {
    dragedStuntButton = button;
    if (StuntShopDragBack* area = dragBack.Get()) {
        SetTopButOneLayer(area->sceneObject().transform(), -1);
        area->SetActive(true);
    }
    if (button) SetTopButOneLayer(button->sceneObject().transform(), -1);
}

// Ends a drag that began on the shelf. A hovered cell takes precedence over the buy area, and a
// drop anywhere else sends the button home. The drag references are cleared at the end even when a
// purchase question is still open.
void StuntShopManager::EndDragStuntButton(ShopStuntButton* button) {
    if (!button) return;
    CustomButton* buyArea = buyStuntDragMask.Get();
    if (hoveredStuntCell) {
        DoStuntCellEvent();
    } else if (buyArea && buyArea->customButtonState == CustomButtonState::hovered) {
        button->freezePositionTracking = true;
        StuntInfo* stunt = GetStuntInfo(button->stuntName);
        eng::Ref<ShopStuntButton> ref = button;
        // Serves as both answers to the question: a drop on the buy area never fills a cell, so
        // the button returns to the shelf whether or not the stunt was bought. It also releases
        // the tracking frozen above, so each way out of this branch has to reach it.
        const auto home = [ref] {
            if (ShopStuntButton* b = ref.Get()) {
                SendHome(*b);
                b->freezePositionTracking = false;
            }
        };
        if (!stunt || stunt->purchaseState == StuntPurchaseState::purchased) home();
        else AskToBuy(*stunt, home, home);
    } else {
        SendHome(*button);
    }
    dragedStuntButton.Reset();
    // The finger has lifted: whatever it was over is no drop target for the next drag.
    hoveredStuntCell.Reset();
    if (buyArea) buyArea->customButtonState = CustomButtonState::none;
}

// Drops a shelf button on a cell, at once when the stunt is owned and otherwise after the purchase
// question. The button, the cell and the present occupant are copied into local references,
// because EndDragStuntButton clears the members as soon as this returns while the answer may still
// be pending.
void StuntShopManager::DoStuntCellEvent() {
    ShopStuntButton* dragged = dragedStuntButton.Get();
    ShopStuntInventoryCell* cell = hoveredStuntCell.Get();
    if (!dragged || !cell) return;
    StuntInfo* stunt = GetStuntInfo(dragged->stuntName);
    if (!stunt) return;
    const bool owned = stunt->purchaseState == StuntPurchaseState::purchased;
    eng::Ref<ShopStuntButton> b = dragged;
    eng::Ref<ShopStuntInventoryCell> c = cell;
    eng::Ref<ShopStuntButton> a;
    // Stays empty for an empty cell, and the occupant steps below then do nothing. The occupant is
    // looked up now, while the cell still names it.
    if (!cell->IsEmpty()) a = GetStuntButton(cell->currentCellStunt);
    dragged->freezePositionTracking = true;
    if (ShopStuntButton* occupant = a.Get()) occupant->freezePositionTracking = true;

    const auto unfreeze = [a, b] {
        if (ShopStuntButton* x = b.Get()) x->freezePositionTracking = false;
        if (ShopStuntButton* x = a.Get()) x->freezePositionTracking = false;
    };
    // The displaced stunt needs no ClearStunt: PlaceInCell overwrites the cell's name with the new
    // one, which also takes the old stunt out of the loadout.
    const auto place = [a, b, c] {
        if (ShopStuntButton* occupant = a.Get()) SendHome(*occupant); // displaced back to the shelf
        if (ShopStuntButton* x = b.Get())
            if (ShopStuntInventoryCell* target = c.Get()) PlaceInCell(*x, *target);
    };
    if (owned) {
        place();
        unfreeze();
        // Owned stunts skip AskToBuy, which does the saving for bought ones, so the new loadout is
        // saved here.
        SaveData();
        return;
    }
    AskToBuy(
        *stunt,
        [b, unfreeze] {
            // On a refusal only the dragged button goes home; the occupant was never moved and
            // keeps its cell.
            if (ShopStuntButton* x = b.Get()) SendHome(*x);
            unfreeze();
        },
        [place, unfreeze] {
            place();
            unfreeze();
        });
}

// The paths that cannot ask a question end in declined, so the dropped button is always given a
// way back. Both callbacks may run long after this returns and must not rely on the drag members.
void StuntShopManager::AskToBuy(StuntInfo& stunt, std::function<void()> declined, std::function<void()> accepted) {
    DialogWindow* dialog = DialogWindow::instance.Get();
    if (GameData::instance()->money() < stunt.price) {
        // A drag only starts when the stunt is affordable; should the coins have gone meanwhile, the
        // stunt still goes back instead of staying where it was dropped.
        if (dialog) dialog->ShowDefaultNotification(kNoMoneyText, kOkText, declined);
        else declined();
        return;
    }
    if (!dialog) {
        declined();
        return;
    }
    // The answer keeps this pointer into the stunt table, so the table must not be resized while
    // the window is open.
    StuntInfo* info = &stunt;
    dialog->ShowWindow("Do you want to purchase " + stunt.technicalStuntName + " stunt for " +
                           std::to_string(stunt.price) + "$ ?",
                       {DialogButtonSettings{"No", dialog->defaultNoColor, declined},
                        DialogButtonSettings{"Yes", dialog->defaultYesColor, [this, info, accepted, declined] {
                                                 eng::Prefs::Transaction purchase;
                                                 // The coins are checked again because they may have
                                                 // changed while the window was open. The purchase
                                                 // comes before accepted, so a failed one moves
                                                 // nothing into a cell, and SaveData comes after
                                                 // accepted, so that the newly filled cell is written
                                                 // too.
                                                 if (!BuyStunt(*info)) {
                                                     declined();
                                                     return;
                                                 }
                                                 accepted();
                                                 SaveData(); // the coins, the purchase and the loadout in one save
                                             }}});
}

// Changes memory only. With 500 coins and a price of 300 the balance becomes 200; with 299 coins
// nothing changes and false is returned. The unsaved setter keeps the coins from being stored
// ahead of the purchase they paid for.
bool StuntShopManager::BuyStunt(StuntInfo& stunt) {
    GameData& data = *GameData::instance();
    const int balance = data.money();
    if (balance < stunt.price) return false; // the answer came after the coins went elsewhere
    stunt.purchaseState = StuntPurchaseState::purchased;
    data.SetMoneyUnsaved(balance - stunt.price);
    if (MAnalytics* analytics = MAnalytics::inst.Get()) analytics->Analytics_SendEvent_BuyItem("stunt", stunt.technicalStuntName);
    UpdateStuntInfo(stunt); // owned now: no price
    return true;
}

// Ends a drag that began in a cell. The drag-back area is tested first and wins over a hovered
// cell. A drop on the stunt's own cell matches no branch, since the loadout stays as it was;
// PointerUpFromCellInCellRect is what glides that button back.
void StuntShopManager::EndDragStuntButtonFromCell(ShopStuntButton* button) {
    if (!button) return;
    dragedStuntButton = button;
    StuntShopDragBack* area = dragBack.Get();
    ShopStuntInventoryCell* ownCell = GetStuntCell(button->stuntName);
    ShopStuntInventoryCell* target = hoveredStuntCell.Get();
    if (area && area->isHovered) {
        DragBackStunt(button);
    } else if (!target) {
        button->dragState = StuntDragState::seted_to_cell;
        if (area) area->SetActive(false);
        button->ReturnToCellPosition();
        button->EnableRaycastTargets(false);
        SaveData();
    } else if (target != ownCell) {
        // With A in cell 0 and B in cell 1, dragging A to cell 1 first puts B into cell 0 and then
        // A into cell 1. The other button must be found before the second step, which overwrites
        // the name it is looked up by. Over an empty target the old cell is cleared instead, so A
        // is not listed twice.
        if (target->IsEmpty()) {
            if (ownCell) ownCell->ClearStunt();
        } else if (ShopStuntButton* other = GetStuntButton(target->currentCellStunt); other && ownCell) {
            other->StopRoutine(other->motionRoutine); // a glide of its own would make it jump, not glide
            PlaceInCell(*other, *ownCell);
            other->EnableRaycastTargets(false);
        }
        PlaceInCell(*button, *target);
        button->EnableRaycastTargets(false);
        if (area) area->SetActive(false);
        SaveData();
    }
    dragedStuntButton.Reset();
    hoveredStuntCell.Reset();
}

// The cells are cleared before SaveData, which would otherwise store the stunt as still equipped.
// The stunt stays owned.
void StuntShopManager::DragBackStunt(ShopStuntButton* button) {
    if (!button) return;
    SendHome(*button);
    if (StuntShopDragBack* area = dragBack.Get()) area->SetActive(false);
    dragedStuntButton.Reset();
    for (const auto& ref : stuntCells)
        if (ShopStuntInventoryCell* cell = ref.Get(); cell && cell->currentCellStunt == button->stuntName)
            cell->ClearStunt();
    SaveData();
}

// Glides the button of the hovered cell back into place. Nothing is saved, as the cell's content
// does not change.
void StuntShopManager::PointerUpFromCellInCellRect() {
    ShopStuntInventoryCell* cell = hoveredStuntCell.Get();
    if (!cell || cell->IsEmpty()) return;
    ShopStuntButton* button = GetStuntButton(cell->currentCellStunt);
    if (!button) return;
    button->dragState = StuntDragState::seted_to_cell;
    if (StuntShopDragBack* area = dragBack.Get()) area->SetActive(false);
    button->ReturnToCellPosition();
    // When another button is being dragged, both references are kept: EndDragStuntButtonFromCell
    // still needs the hovered cell as its drop target.
    if (button == dragedStuntButton.Get()) {
        // Let go over its own cell: back in, and the drag is over.
        dragedStuntButton.Reset();
        hoveredStuntCell.Reset();
    }
}

void StuntShopManager::SetHoveredStuntCell(ShopStuntInventoryCell* cell) { hoveredStuntCell = cell; }

void StuntShopManager::UnHoverStuntCell(ShopStuntInventoryCell* cell) {
    (void)cell; // whichever cell the finger leaves, none is under it now
    hoveredStuntCell.Reset();
}

// Nothing is taken until the player answers yes. Numbers shown to the player start at 1 while
// cellID starts at 0, so cell 2 is offered as slot #3 and stored under "cell_slot_2".
void StuntShopManager::OfferCellSlot(ShopStuntInventoryCell& cell) {
    DialogWindow* dialog = DialogWindow::instance.Get();
    if (!dialog) return;
    if (GameData::instance()->money() < cell.unlockPrice) {
        dialog->ShowDefaultNotification(kNoMoneyText, kOkText, [] {});
        return;
    }
    eng::Ref<ShopStuntInventoryCell> ref = &cell;
    dialog->ShowWindow("Do you want to purchase stunt slot #" + std::to_string(cell.cellID + 1) + " for " +
                           std::to_string(cell.unlockPrice) + "$ ?",
                       {DialogButtonSettings{"No", dialog->defaultNoColor, [] {}},
                        DialogButtonSettings{"Yes", dialog->defaultYesColor, [this, ref] {
                                                 ShopStuntInventoryCell* c = ref.Get();
                                                 GameData& data = *GameData::instance();
                                                 // The cell may be gone or the coins spent by the
                                                 // time the answer comes, and then nothing is charged
                                                 // or opened.
                                                 if (!c || data.money() < c->unlockPrice) return;
                                                 eng::Prefs::Transaction purchase; // coins and cell
                                                 // The coins are lowered before UnlockCellSlot, which
                                                 // ends in the save: 1000 coins and a price of 400
                                                 // leave 600 stored beside the open slot.
                                                 data.money(data.money() - c->unlockPrice);
                                                 c->SetCellBlocked(false);
                                                 UnlockCellSlot(c->cellID);
                                             }}});
}
