#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/player/KeyEventHandler.h"
#include "game/progress/AbilityPropertyDrawer.h"

#include <map>
#include <string>
#include <vector>

/// One ability of the abilities screen: a row of levels, each bought or not and in use or not.
struct AbilityProperty {
    std::string name; // ability name and the stem of its keys ("jump_force" + "0", "jump_force_value")
    std::vector<int> progress; // per level: 0 locked, 1 unlocked (bought, not in use), 2 used; from the store
    std::vector<int> prices;   // coins per level; their count is the number of levels
    std::vector<float> values; // multiplier per level, 1 at the first to 1.25 at the last; from the formula
    eng::Ref<AbilityPropertyDrawer> propertyDrawer; // the row display

    static void Describe(eng::StructBuilder<AbilityProperty>& b) {
        b.Field("name", &AbilityProperty::name)
            .Field("progress", &AbilityProperty::progress)
            .Field("prices", &AbilityProperty::prices)
            .Field("values", &AbilityProperty::values)
            .Field("propertyDrawer", &AbilityProperty::propertyDrawer);
    }

    int levelCount() const { return int(prices.size()); }
    /// The highest level in use; -1 when none is.
    int Used() const;
    /// The highest level bought (in use or not); -1 when none is.
    int UsedOrUnlocked() const;
};

/// The panel of a level scene on which abilities are bought and chosen before the run. Every click
/// saves at once; the player reads the multipliers through GetUsedValues when it starts moving.
class AbilitiesCanvas : public eng::Component, public ICloseEventHandler {
    FLIPFALL_COMPONENT(AbilitiesCanvas, eng::Component)
public:
    static constexpr int kLocked = 0;
    static constexpr int kUnlocked = 1;
    static constexpr int kUsed = 2;
    static constexpr float kMaxBonus = 0.25f;   // multiplier of the last level minus that of the first
    static constexpr float kFadeInTime = 0.2f;  // s of scaled time
    static constexpr float kFadeOutTime = 0.3f; // s of scaled time
    static constexpr const char* kValueSuffix = "_value";
    static constexpr const char* kNoMoneyText = "Don't have enough money!";
    static constexpr const char* kNoMoneyButton = "OK";
    static constexpr const char* kMaxPriceText = "MAX";

    std::vector<AbilityProperty> props;
    eng::Ref<eng::Text> moneyText;                      // the balance, "1000 $"
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of its fades

    static void Describe(eng::TypeBuilder<AbilitiesCanvas>& t);

    void OnEnable() override;

    /// Fades `targetRoot` (none: this object) in over 0.2 s or out over 0.3 s, less its exceptions.
    void FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot);
    void FadeAlpha(bool inOrOut) { FadeAlpha(inOrOut, nullptr); }
    /// The back key closes the screen as its close button does (refreshing the coins on the display).
    void CloseEvent() override;
    /// One step of `prop`: dir -1 takes the highest level out of use, +1 puts the next level in use,
    /// buying it when it was not bought. Saves and redraws in every case.
    void ClickProperty(AbilityProperty* prop, int dir);
    /// The first ability called exactly `name`; none when there is none.
    AbilityProperty* GetAbilityProperty(const std::string& name);
    /// Each ability's stored multiplier (1 when none is stored), read from the store on each call.
    std::map<std::string, float> GetUsedValues() const;
    void UpdatePropertyDrawers();
    /// Multipliers from the formula, states from the store.
    void LoadData();
    void SaveData();

    /// The multiplier of level `level` of `levelCount`: 1 + 0.25 × level / (levelCount - 1).
    static float LevelValue(int level, int levelCount);
};
