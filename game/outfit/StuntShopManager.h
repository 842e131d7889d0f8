#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/ui/CanvasManager.h"

#include <string>
#include <vector>

class InGameCanvasController;
class ShopStuntInventoryCell;

/// The stunt shop and the loadout. In a level it only loads the loadout from the store and hands each
/// cell's stunt to the in-game stunt button of the same index; the main menu's shop screen builds on it.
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
    static constexpr float kFadeTime = 0.3f; // s, in and out

    eng::Ref<InGameCanvasController> inGameCanvasController;
    std::vector<eng::Ref<ShopStuntInventoryCell>> stuntCells; // in cell order
    std::vector<StuntInfo>* stuntsInfo = nullptr;             // the game's stunt table, taken at loading
    std::vector<StuntIcon> stuntIcons;                        // the canvas manager's when none are set
    eng::Ref<eng::Text> moneyText;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of the screen fade

    static void Describe(eng::TypeBuilder<StuntShopManager>& t);

    /// Rebuilds the loadout and the in-game stunt buttons from the store, writing the first-run
    /// loadout (Flip and Stretch in the two open cells) when there is none.
    void LoadData();
    /// Opening writes the coins.
    void Activate(bool activate);
    /// Fades the screen in (left active) or out (then inactive) over 0.3 s.
    void FadeAlpha(bool inOrOut);
    void RefreshStuntButtons();

    StuntInfo* GetStuntInfo(const std::string& technicalName) const;
    /// The icon picture of a stunt; "" when it has none.
    std::string GetSpriteIcon(const std::string& technicalName) const;
    bool StuntIsEquiped(const std::string& technicalName) const;

private:
    static void WriteFirstRunValues();
    void UpdateMoneyText();
};
