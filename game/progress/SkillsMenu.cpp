/*
 * Steps three rows of skill levels up and down, charges coins for two of them and keeps the result
 * in the preferences store. OnEnable loads the states and draws the rows; each Roll step then
 * changes at most one level, writes all rows back through SaveData and redraws. A state rises from
 * locked through unlocked (bought, not in use) to used, and the comparisons here rely on that
 * order.
 */
#include "game/progress/SkillsMenu.h"

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/services/MAnalytics.h"
#include "game/ui/UIFader.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(SkillsMenu);

namespace {

constexpr int kLocked = int(SkillIndicatorState::locked);
constexpr int kUnlocked = int(SkillIndicatorState::unlocked);
constexpr int kUsed = int(SkillIndicatorState::used);

// Keys are the prefix plus the index, as in "jump_force_skills_3". A key not in the store yields
// locked, so a fresh store has nothing bought above level 0.
void LoadRow(std::vector<SkillPeace>& skills, const char* prefix) {
    const eng::Prefs& store = eng::Prefs::Current();
    // Level 0 keeps the state the menu's data gives it.
    for (size_t i = 1; i < skills.size(); ++i)
        skills[i].state = store.GetInt(prefix + std::to_string(i), kLocked);
}

void SaveRow(const std::vector<SkillPeace>& skills, const char* prefix) {
    eng::Prefs& store = eng::Prefs::Current();
    for (size_t i = 0; i < skills.size(); ++i)
        store.SetInt(prefix + std::to_string(i), skills[i].state);
}

void ShowRow(SkillIndicator* indicator, const std::vector<SkillPeace>& skills) {
    if (!indicator) return;
    SkillShowInfo info;
    for (const SkillPeace& level : skills)
        info.skills.push_back(SkillIndicatorState(level.state));
    indicator->ShowSkill(info);
    // With states used, used, unlocked, locked, n is 2 and the label shows level 3's price. The
    // size is cast to int before subtracting because on an empty row size() - 1 would wrap to a
    // huge unsigned number.
    const int n = SkillsMenu::LastUnlockedOrUsed(skills);
    indicator->SetNextPrice(n < int(skills.size()) - 1 ? std::to_string(skills[size_t(n + 1)].price) + "$" : "MAX");
}

} // namespace

void SkillsMenu::Describe(eng::TypeBuilder<SkillsMenu>& t) {
    t.Field("jumpForceSkills", &SkillsMenu::jumpForceSkills)
        .Field("rotateForceSkills", &SkillsMenu::rotateForceSkills)
        .Field("bloodAmountSkills", &SkillsMenu::bloodAmountSkills)
        .Field("jumpForceSkillIndicator", &SkillsMenu::jumpForceSkillIndicator)
        .Field("rotateForceSkillIndicator", &SkillsMenu::rotateForceSkillIndicator)
        .Field("bloodAmountSkillIndicator", &SkillsMenu::bloodAmountSkillIndicator)
        .Field("moneyText", &SkillsMenu::moneyText)
        .Field("fadeExceptions", &SkillsMenu::fadeExceptions)
        .Operation("Close", &SkillsMenu::Close)
        .Operation("CloseEvent", &SkillsMenu::CloseEvent)
        .Operation("FadeAlpha", &SkillsMenu::FadeAlpha)
        .Operation("RollForceSkill", &SkillsMenu::RollForceSkill)
        .Operation("RollRotateSkill", &SkillsMenu::RollRotateSkill)
        .Operation("RollBloodSkill", &SkillsMenu::RollBloodSkill)
        .Operation("RollBloodSkillCodeNoAds", &SkillsMenu::RollBloodSkillCodeNoAds)
        .Operation("RollBloodSkillCallback", &SkillsMenu::RollBloodSkillCallback)
        .Operation("UpdateIndicators", &SkillsMenu::UpdateIndicators);
}

void SkillsMenu::OnEnable() {
    LoadData();
    UpdateIndicators();
}

void SkillsMenu::FadeAlpha(bool inOrOut) {
    UIFader::instance()->Fade(FadeSettings::Panel(&sceneObject(), inOrOut,
                                                  inOrOut ? UIFader::standartFadeInTime : UIFader::standartFadeOutTime,
                                                  fadeExceptions));
}

// The result 0 can also mean that no level is in use or that the row is empty, so check the size
// before indexing with it.
int SkillsMenu::LastUsed(std::span<const SkillPeace> skills) {
    for (int i = int(skills.size()) - 1; i >= 0; --i)
        if (skills[size_t(i)].state == kUsed) return i;
    return 0;
}

int SkillsMenu::LastUnlockedOrUsed(std::span<const SkillPeace> skills) {
    for (int i = int(skills.size()) - 1; i >= 0; --i)
        if (skills[size_t(i)].state > kLocked) return i;
    return 0;
}

float SkillsMenu::UsedValue(std::span<const SkillPeace> skills) {
    return skills.empty() ? 1.0f : skills[size_t(LastUsed(skills))].value;
}

// With states used, used, unlocked, locked, LastUsed is 1: +1 puts level 2 in use for free, and
// another +1 has to pay for level 3. A -1 from the start turns level 1 back to unlocked. On an
// empty row LastUsed gives 0 and neither direction indexes the row.
void SkillsMenu::RollCoinSkill(std::vector<SkillPeace>& skills, int direction, const char* subType) {
    const int a = LastUsed(skills);
    if (direction == -1) {
        if (a < 1) eng::Log::Info(kCantPerformAction);
        else skills[size_t(a)].state = kUnlocked;
    } else if (direction == 1 && a < int(skills.size()) - 1) {
        SkillPeace& next = skills[size_t(a + 1)];
        if (a < LastUnlockedOrUsed(skills)) {
            next.state = kUsed; // bought before: free
        } else {
            GameData& data = *GameData::instance();
            const int balance = data.money();
            // The balance is checked before state or money changes, so a refused purchase leaves
            // both alone. A balance equal to the price is enough.
            if (balance >= next.price) {
                next.state = kUsed;
                data.SetMoneyUnsaved(balance - next.price); // saved with the levels below
                if (eng::Text* text = moneyText.Get()) text->text = std::to_string(data._money) + "$";
                if (MAnalytics* analytics = MAnalytics::inst.Get()) analytics->Analytics_SendEvent_BuyItem("skill", subType);
            }
        }
    }
    SaveData();
    UpdateIndicators();
}

void SkillsMenu::RollForceSkill(int direction) { RollCoinSkill(jumpForceSkills, direction, "jump"); }

void SkillsMenu::RollRotateSkill(int direction) { RollCoinSkill(rotateForceSkills, direction, "rotate"); }

// Keeps the same bounds as the coin rows but has no price: +1 reuses a level bought before, while
// a locked one stays locked, as the routine started for it changes no state.
void SkillsMenu::RollBloodSkill(int direction) {
    const int a = LastUsed(bloodAmountSkills);
    if (direction == -1) {
        if (a >= 1) bloodAmountSkills[size_t(a)].state = kUnlocked;
    } else if (direction == 1 && a < int(bloodAmountSkills.size()) - 1) {
        if (a < LastUnlockedOrUsed(bloodAmountSkills)) bloodAmountSkills[size_t(a + 1)].state = kUsed;
        else StartRoutine(WaitThenNothing()); // blood levels are granted, never sold
    }
    SaveData();
    UpdateIndicators();
}

eng::Routine SkillsMenu::WaitThenNothing() { co_await eng::WaitSeconds{kBloodGrantDelay}; }

// Reloads first, so the step applies to the states last saved, not to those held in memory. Unlike
// RollBloodSkill, it puts the next level in use even when that level is locked.
void SkillsMenu::RollBloodSkillCodeNoAds(int direction) {
    LoadData();
    const int a = LastUsed(bloodAmountSkills);
    if (direction == -1) {
        if (a >= 1) bloodAmountSkills[size_t(a)].state = kUnlocked;
    } else if (direction == 1 && a < int(bloodAmountSkills.size()) - 1) {
        bloodAmountSkills[size_t(a + 1)].state = kUsed;
    }
    SaveData();
    UpdateIndicators();
}

void SkillsMenu::RollBloodSkillCallback(bool success) {
    if (success) StartRoutine(GrantLater());
}

// The level to grant is worked out after the wait, so steps saved during the delay are counted.
eng::Routine SkillsMenu::GrantLater() {
    co_await eng::WaitSeconds{kBloodCallbackDelay};
    RollBloodSkillCodeNoAds(+1);
}

void SkillsMenu::LoadData() {
    LoadRow(jumpForceSkills, kJumpForcePrefix);
    LoadRow(rotateForceSkills, kRotateForcePrefix);
    LoadRow(bloodAmountSkills, kBloodAmountPrefix);
}

// The three values are derived from the states and must be rewritten whenever a state changes,
// because the getters below read only them.
void SkillsMenu::SaveData() {
    SaveRow(jumpForceSkills, kJumpForcePrefix);
    SaveRow(rotateForceSkills, kRotateForcePrefix);
    SaveRow(bloodAmountSkills, kBloodAmountPrefix);
    eng::Prefs& store = eng::Prefs::Current();
    store.SetFloat(kBloodAmountValueKey, UsedValue(bloodAmountSkills));
    store.SetFloat(kJumpForceValueKey, UsedValue(jumpForceSkills));
    store.SetFloat(kRotateForceValueKey, UsedValue(rotateForceSkills));
    store.Save();
}

void SkillsMenu::UpdateIndicators() {
    if (eng::Text* text = moneyText.Get()) text->text = std::to_string(GameData::instance()->money()) + "$";
    ShowRow(jumpForceSkillIndicator.Get(), jumpForceSkills);
    ShowRow(rotateForceSkillIndicator.Get(), rotateForceSkills);
    ShowRow(bloodAmountSkillIndicator.Get(), bloodAmountSkills);
}

// The key says level, but SaveData stores the value of the highest used level under it, not its
// index.
float SkillsMenu::JumpForceValue() { return eng::Prefs::Current().GetFloat(kJumpForceValueKey, 1.0f); }

float SkillsMenu::RotateForceValue() { return eng::Prefs::Current().GetFloat(kRotateForceValueKey, 1.0f); }

float SkillsMenu::BloodAmountValue() { return eng::Prefs::Current().GetFloat(kBloodAmountValueKey, 1.0f); }
