#pragma once

#include <string>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "game/ui/SkinCanvasManager.h"

/// A stunt's icon, by the stunt's technical name.
struct StuntIcon {
    std::string stuntName;   // technical stunt name
    std::string stuntSprite; // the icon picture (art name or picture resource)

    static void Describe(eng::StructBuilder<StuntIcon>& b) {
        b.Field("stuntName", &StuntIcon::stuntName).Field("stuntSprite", &StuntIcon::stuntSprite);
    }
};

/// The hub of a scene's screen panels: game code reaches them here, and opens and closes them here.
/// The panels join it as they become part of the game (the in-game display, the shops, the result
/// screens and the abilities screen).
class CanvasManager : public eng::Component {
    FLIPFALL_COMPONENT(CanvasManager, eng::Component)
public:
    static inline eng::Ref<CanvasManager> instance;
    static constexpr float kDragThreshold = 25.0f; // px of the reference screen

    eng::Ref<SkinCanvasManager> skinCanvasManager;
    std::vector<StuntIcon> stuntIcons;

    static void Describe(eng::TypeBuilder<CanvasManager>& t);

    void OnCreate() override { Initialize(); }
    void OnUpdate() override;
    void Initialize();

    /// Opens the skin panel (only before the run starts) or closes it (always).
    void ActivateSkinCanvasManager(bool activate);
    /// The icon of the first row for `stuntName`; "" when there is none.
    std::string GetStuntIcon(const std::string& stuntName) const;

private:
    /// Opening panels is allowed only before the run starts; closing always.
    static bool MayOpenPanels();
};
