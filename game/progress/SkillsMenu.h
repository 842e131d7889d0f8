#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/progress/SkillIndicator.h"

#include <span>
#include <string>
#include <vector>

/// One level of a skill.
struct SkillPeace {
    int id = 0;       // level identifier; not read
    int state = 0;    // a SkillIndicatorState value; loaded, except for level 0
    int price = 0;    // coins to buy this level
    float value = 0;  // the skill's value while this is its highest level in use

    static void Describe(eng::StructBuilder<SkillPeace>& b) {
        b.Field("id", &SkillPeace::id)
            .Field("state", &SkillPeace::state)
            .Field("price", &SkillPeace::price)
            .Field("value", &SkillPeace::value);
    }
};

/// The skills menu of the main menu: three skills (jump force, rotate force, blood amount), each a
/// row of levels stepped up and down one at a time. Stepping up onto a level never bought buys it
/// (jump and rotate) for coins; stepping down keeps the level bought, so stepping up again is free.
/// The levels in use always form the start of a row. Every step saves at once: each level's state
/// and each skill's value, which the player reads when a run starts.
class SkillsMenu : public eng::Component {
    FLIPFALL_COMPONENT(SkillsMenu, eng::Component)
public:
    static constexpr int kMaxJumpForceSkills = 8;   // levels the rows are laid out for
    static constexpr int kMaxRotateForceSkills = 8;
    static constexpr int kMaxBloodAmountSkills = 5;
    static constexpr const char* kJumpForcePrefix = "jump_force_skills_";
    static constexpr const char* kRotateForcePrefix = "rotate_force_skills_";
    static constexpr const char* kBloodAmountPrefix = "blood_amount_skills_";
    static constexpr const char* kJumpForceValueKey = "jump_force_level";
    static constexpr const char* kRotateForceValueKey = "rotate_force_level";
    static constexpr const char* kBloodAmountValueKey = "bloodAmount";
    static constexpr const char* kCantPerformAction = "CAN'T PERFORM ACTION";
    static constexpr float kBloodGrantDelay = 0.05f;    // s of scaled time before a step onto an unbought blood level ends
    static constexpr float kBloodCallbackDelay = 0.5f;  // s of scaled time before a granted blood level is given

    std::vector<SkillPeace> jumpForceSkills; // lowest first
    std::vector<SkillPeace> rotateForceSkills;
    std::vector<SkillPeace> bloodAmountSkills;
    eng::Ref<SkillIndicator> jumpForceSkillIndicator;
    eng::Ref<SkillIndicator> rotateForceSkillIndicator;
    eng::Ref<SkillIndicator> bloodAmountSkillIndicator;
    eng::Ref<eng::Text> moneyText;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions;

    static void Describe(eng::TypeBuilder<SkillsMenu>& t);

    void OnEnable() override;

    void Close() { FadeAlpha(false); }
    void CloseEvent() { FadeAlpha(false); }
    void FadeAlpha(bool inOrOut);

    void RollForceSkill(int direction);
    void RollRotateSkill(int direction);
    void RollBloodSkill(int direction);
    /// Blood amount without coins: -1 steps down, +1 puts the next level in use.
    void RollBloodSkillCodeNoAds(int direction);
    /// A granted blood level, half a second after a successful grant.
    void RollBloodSkillCallback(bool success);

    void UpdateIndicators();
    void LoadData();
    void SaveData();

    /// The highest level whose state is used; 0 when none is.
    static int LastUsed(std::span<const SkillPeace> skills);
    /// The highest level bought (state above 0); 0 when none is.
    static int LastUnlockedOrUsed(std::span<const SkillPeace> skills);
    /// The value of the highest level in use (level 0's when none is); 1 for an empty row.
    static float UsedValue(std::span<const SkillPeace> skills);

    /// The stored values the game plays with: 1 when none is stored yet.
    static float JumpForceValue();
    static float RotateForceValue();
    static float BloodAmountValue();

private:
    /// Steps a skill bought with coins; subType names it in the purchase event ("jump", "rotate").
    void RollCoinSkill(std::vector<SkillPeace>& skills, int direction, const char* subType);
    eng::Routine WaitThenNothing();
    eng::Routine GrantLater();
};
