#pragma once

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/progress/AbilityPropertyDrawer.h"

#include <string>
#include <vector>

/// One ability's row: a pip per level coloured by its state, the next price, and the minus and plus
/// buttons (bound to HandleClick with -1 and +1).
class AbilityIndicator : public AbilityPropertyDrawer {
    FLIPFALL_COMPONENT(AbilityIndicator, AbilityPropertyDrawer)
public:
    eng::Ref<AbilitiesCanvas> abilitiesCanvas;
    std::string propertyName; // the ability it shows; must be one of the screen's
    eng::Ref<eng::Text> priceText;
    std::vector<eng::Ref<eng::Image>> indicators; // one pip per level
    eng::Color lockedColor{0.35f, 0.38f, 0.44f, 1.0f};
    eng::Color unlockedColor{0.98f, 0.74f, 0.16f, 1.0f};
    eng::Color usedColor{0.22f, 0.78f, 0.35f, 1.0f};

    static void Describe(eng::TypeBuilder<AbilityIndicator>& t);

    void HandleClick(int direction);
    void SetPrice(const std::string& text) override;
    void ShowProgress(const std::vector<int>& values) override;
};
