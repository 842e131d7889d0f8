#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/ui/CanvasManager.h"

#include <functional>
#include <string>
#include <vector>

class CustomButton;
class InGameCanvasController;
class ShopStuntButton;
class ShopStuntInventoryCell;
class StuntShopDragBack;

/// The stunt shop and the loadout. The shelf holds one button per stunt; the player drags a stunt
/// with a finger onto a loadout cell (buying it first when needed), onto the buy area to only buy it,
/// from cell to cell to move or swap, and from a cell onto the drag-back area to take it out. Further
/// cells are bought with a tap. Cell i becomes the i-th stunt button of the in-game display. In a
/// level the shop has no shelf: it only loads the loadout into the in-game buttons.
///
/// Every purchase writes the coins and what was bought in one save.
///
/// Store keys: "first_stunts_init" (1 once the first-run loadout was written), "purchase_" + stunt
/// (1 owned), "cell_" + i (the stunt in cell i, or "none"), "cell_slot_" + i ("unlocked"; read for
/// cells past the first, which is always open).
class StuntShopManager : public eng::Component {
    FLIPFALL_COMPONENT(StuntShopManager, eng::Component)
public:
    static constexpr const char* kFirstInitKey = "first_stunts_init";
    static constexpr const char* kPurchasePrefix = "purchase_";
    static constexpr const char* kCellPrefix = "cell_";
    static constexpr const char* kCellSlotPrefix = "cell_slot_";
    static constexpr const char* kUnlocked = "unlocked";
    static constexpr const char* kLocked = "locked";
    static constexpr const char* kNoMoneyText = "Don't have enough money!";
    static constexpr const char* kOkText = "OK";
    static constexpr float kFadeTime = 0.3f; // s, in and out

    eng::Ref<ShopStuntButton> dragedStuntButton;        // the button being dragged
    eng::Ref<ShopStuntInventoryCell> hoveredStuntCell;  // the open cell under the finger
    eng::Ref<InGameCanvasController> inGameCanvasController;
    std::vector<eng::Ref<ShopStuntButton>> stuntButtons;
    std::vector<eng::Ref<ShopStuntInventoryCell>> stuntCells; // in cell order
    eng::Ref<StuntShopDragBack> dragBack;
    eng::Ref<CustomButton> buyStuntDragMask;                  // the buy area
    std::vector<StuntInfo>* stuntsInfo = nullptr;             // the game's stunt table, taken at loading
    std::vector<StuntIcon> stuntIcons;                        // the canvas manager's when none are set
    eng::Ref<eng::Text> moneyText;
    eng::Ref<eng::Text> stuntNameText;
    eng::Ref<eng::Text> stuntDescriptionText;
    eng::Ref<eng::Text> stuntPriceText;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of the screen fade

    static void Describe(eng::TypeBuilder<StuntShopManager>& t);

    /// Rebuilds the loadout, the shelf and the in-game stunt buttons from the store, writing the
    /// first-run loadout (Flip and Stretch in the two open cells) when there is none.
    void LoadData();
    /// Opening writes the coins.
    void Activate(bool activate);
    /// Fades the screen in (left active) or out (then inactive) over 0.3 s.
    void FadeAlpha(bool inOrOut);
    /// Writes every cell and every purchase, saves, and redraws the shelf.
    void SaveData();
    void RefreshStuntButtons();
    void UpdateStuntInfo(const std::string& technicalName);
    void UpdateStuntInfo(const StuntInfo& stunt);
    /// Owned, or affordable; never an unknown stunt.
    bool CanBeDragged(const ShopStuntButton& button) const;

    StuntInfo* GetStuntInfo(const std::string& technicalName) const;
    ShopStuntButton* GetStuntButton(const std::string& technicalName) const;
    /// The cell holding the stunt; none when it is not in the loadout.
    ShopStuntInventoryCell* GetStuntCell(const std::string& technicalName) const;
    bool StuntIsEquiped(const std::string& technicalName) const;
    /// The icon picture of a stunt; "" when it has none.
    std::string GetSpriteIcon(const std::string& technicalName) const;
    /// The picture rectangle of the stunt's shelf button; none without a shelf.
    eng::UIRect* GetStuntCellIconRect(const std::string& technicalName) const;
    /// Puts `t` at sibling place (siblings - 1 - offset): -1 draws it over all its siblings.
    static void SetTopButOneLayer(eng::Transform& t, int offset);
    /// Opens cell `cellID` for good and saves it with the loadout (and the coins already set).
    void UnlockCellSlot(int cellID);

    // Drag events from the buttons and cells.
    void SetDragedStuntButton(ShopStuntButton* button);
    void SetDragedStuntButtonFromCell(ShopStuntButton* button);
    void EndDragStuntButton(ShopStuntButton* button);
    void EndDragStuntButtonFromCell(ShopStuntButton* button);
    void DoStuntCellEvent();
    void DragBackStunt(ShopStuntButton* button);
    void PointerUpFromCellInCellRect();
    void SetHoveredStuntCell(ShopStuntInventoryCell* cell);
    void UnHoverStuntCell(ShopStuntInventoryCell* cell);
    /// A tap on a locked cell: the offer to buy it.
    void OfferCellSlot(ShopStuntInventoryCell& cell);

private:
    static void WriteFirstRunValues();
    void UpdateMoneyText();
    /// Sends a button back to its shelf place, taking pointers again.
    static void SendHome(ShopStuntButton& button);
    /// Puts a button into a cell: the cell holds its stunt and the button glides there.
    static void PlaceInCell(ShopStuntButton& button, ShopStuntInventoryCell& cell);
    /// The purchase question for `stunt`: "No" runs `declined`, "Yes" runs `accepted` and then buys.
    void AskToBuy(StuntInfo& stunt, std::function<void()> declined, std::function<void()> accepted);
    /// Marks the stunt owned and takes its price from the coins, in memory; false when the coins no
    /// longer cover it. The caller saves.
    bool BuyStunt(StuntInfo& stunt);
};
