#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/SkinCanvasManager.h"

#include <string>
#include <vector>

class AbilitiesCanvas;
class DialogWindow;
class GameResultCanvas;
class InGameCanvasController;
class OutfitCanvasManager;
class StuntShopManager;
class VoteDialog;

/// A stunt's icon, by the stunt's technical name.
struct StuntIcon {
    std::string stuntName;   // technical stunt name
    std::string stuntSprite; // the icon picture (art name or picture resource)

    static void Describe(eng::StructBuilder<StuntIcon>& b) {
        b.Field("stuntName", &StuntIcon::stuntName).Field("stuntSprite", &StuntIcon::stuntSprite);
    }
};

/// The hub of a scene's screen panels: game code reaches them here, and opens and closes them here.
/// Every panel reference comes from the scene data; a panel the scene does not have is left alone.
class CanvasManager : public eng::Component {
    FLIPFALL_COMPONENT(CanvasManager, eng::Component)
public:
    static inline eng::Ref<CanvasManager> instance; // the newest scene's hub
    static constexpr float kDragThreshold = 25.0f;  // px of the reference screen

    eng::Ref<InGameCanvasController> inGameCanvasController; // the in-game display
    eng::Ref<StuntShopManager> stuntShopManager;             // the loadout (the shop screen in the menu)
    eng::Ref<SkinCanvasManager> skinCanvasManager;
    eng::Ref<OutfitCanvasManager> outfitCanvasManager; // the outfit screen, keeper of the outfit
    eng::Ref<GameResultCanvas> gameResultCanvas; // the win/lose screen
    eng::Ref<AbilitiesCanvas> abilitiesCanvas;
    eng::Ref<VoteDialog> voteDialog;     // rate-the-game
    eng::Ref<DialogWindow> dialogWindow; // the scene's dialog; none: the first one in the scene
    std::vector<StuntIcon> stuntIcons;   // one row per stunt

    static void Describe(eng::TypeBuilder<CanvasManager>& t);

    void OnCreate() override { Initialize(); }
    void OnStart() override;
    void OnUpdate() override;
    /// Publishes this hub and the scene's dialog window, loads the loadout into the in-game stunt
    /// buttons and sets the in-game display up.
    void Initialize();

    /// Fades the whole in-game display in or out (out when a level ends, before the result screen).
    void ActivateInGameCanvas(bool activate);
    /// Opens the abilities screen (only before the run starts) or closes it (always).
    void ActivateAbilitiesCanvas(bool activate);
    /// Opens the outfit screen (only before the run starts) or closes it (always), with the info bar
    /// and the run button going the other way.
    void ActivateOutfitCanvasManager(bool activate);
    /// Reloads the loadout, then opens or closes the stunt shop.
    void ActivateStuntShopManager(bool activate);
    /// Opens the skin panel (only before the run starts) or closes it (always).
    void ActivateSkinCanvasManager(bool activate);
    /// The icon of the first row for `stuntName`; "" when there is none.
    std::string GetStuntIcon(const std::string& stuntName) const;

private:
    /// Opening panels is allowed only before the run starts; closing always.
    static bool MayOpenPanels();
    /// Space: a screenshot of the scene without the in-game display.
    void TakeScreenshot();
    void UpdateMoneyText();
};
