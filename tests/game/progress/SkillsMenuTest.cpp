/*
 * Drives the skills menu through its roll methods and checks what each step leaves in the level
 * states, the coins, the store and the labels. State 0 is a locked level, 1 a level bought but
 * stepped below, 2 a level in use. Stepping up turns the next level to 2 and takes coins if it was
 * locked; stepping down turns the highest 2 above the base to 1. Open() activates the panel and
 * runs a frame, in which the menu reads the store, so stored values have to be set before it.
 * Blood levels differ: they are granted through a callback, not sold.
 */
#include "game/progress/SkillsMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "tests/support/ReadyAnalytics.h"

#include <gtest/gtest.h>

namespace {

/// A skills menu built in code: three rows with a used base level, an indicator per row with one pip
/// per level, over a fresh store.
class SkillsMenuTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::SceneObject& object = engine.CreateObject("SkillsMenu");
        // Made inactive before the component is added, so the menu does not start while its rows
        // and indicators are still empty.
        object.SetActive(false);
        menu = object.AddComponent<SkillsMenu>();
        menu->jumpForceSkills = Row(4, {0, 100, 200, 400});
        menu->rotateForceSkills = Row(3, {0, 150, 300});
        // A price of 0 does not make a blood level free to take: RollBloodSkill(+1) on a locked
        // one changes nothing.
        menu->bloodAmountSkills = Row(3, {0, 0, 0});
        menu->jumpForceSkillIndicator = Indicator("Jump", 4);
        menu->rotateForceSkillIndicator = Indicator("Rotate", 3);
        menu->bloodAmountSkillIndicator = Indicator("Blood", 3);
        menu->moneyText = engine.CreateObject("Money").AddComponent<eng::Text>();
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    // Level i gets the value 1 + 0.1 * i, so level 2 is worth 1.2. Level 0 starts in use and the
    // others locked. The prices are indexed without a check, so there must be at least n of them.
    static std::vector<SkillPeace> Row(int n, std::vector<int> prices) {
        std::vector<SkillPeace> row;
        for (int i = 0; i < n; ++i)
            row.push_back({i, i == 0 ? 2 : 0, prices[size_t(i)], 1.0f + 0.1f * float(i)});
        return row;
    }
    SkillIndicator* Indicator(const std::string& name, int pips) {
        SkillIndicator* indicator = engine.CreateObject(name).AddComponent<SkillIndicator>();
        for (int i = 0; i < pips; ++i)
            indicator->skillIndicators.push_back(engine.CreateObject(name + "Pip").AddComponent<eng::Image>());
        indicator->nextPrice = engine.CreateObject(name + "Price").AddComponent<eng::Text>();
        return indicator;
    }
    /// Opens the panel as the menu does: its object becomes active.
    void Open() {
        menu->sceneObject().SetActive(true);
        engine.RunFrame(kDt);
    }
    void Run(float seconds) {
        // The 0.5 rounds to the nearest frame count, since a float quotient may land just under a
        // whole number. 0.2 s gives 4 frames and 1.0 s gives 20.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            engine.RunFrame(kDt);
    }
    static std::vector<int> States(const std::vector<SkillPeace>& row) {
        std::vector<int> out;
        for (const SkillPeace& level : row)
            out.push_back(level.state);
        return out;
    }
    int money() { return GameData::instance()->money(); }

    eng::Prefs prefs;
    eng::Engine engine;
    SkillsMenu* menu = nullptr;
};

TEST_F(SkillsMenuTest, AFreshInstallHasEveryLevelAboveTheBaseLockedAndShowsTheFirstPrice) {
    prefs.SetInt("jump_force_skills_0", 0); // the base level is never read from the store
    Open();
    EXPECT_EQ(States(menu->jumpForceSkills), (std::vector<int>{2, 0, 0, 0}));
    // The label shows the price of the first locked level, here level 1, and not that of the base.
    EXPECT_EQ(menu->jumpForceSkillIndicator->nextPrice->text, "100$");
    EXPECT_EQ(menu->rotateForceSkillIndicator->nextPrice->text, "150$");
    // A fresh store starts with 1000 coins; the sums in the tests below count from there.
    EXPECT_EQ(menu->moneyText->text, "1000$");
    EXPECT_EQ(menu->jumpForceSkillIndicator->skillIndicators[0]->color, menu->jumpForceSkillIndicator->usedSkillColor);
    EXPECT_EQ(menu->jumpForceSkillIndicator->skillIndicators[1]->color, menu->jumpForceSkillIndicator->lockedSkillColor);
    EXPECT_FLOAT_EQ(SkillsMenu::JumpForceValue(), 1.0f); // nothing stored yet: the plain value
}

TEST_F(SkillsMenuTest, SteppingDownKeepsLevelsBoughtSoSteppingUpAgainIsFree) {
    Open();
    // What must hold after one roll. The steps build on each other, so each row starts from the
    // states the row before it left.
    struct Step {
        int dir;
        std::vector<int> states;
        int money;
        float value;
    };
    // The prices 100 and 200 bring 1000 coins down to 900 and then 700. The last two steps up cost
    // nothing, because they turn a 1 back into a 2.
    for (const Step& s : {Step{+1, {2, 2, 0, 0}, 900, 1.1f}, Step{+1, {2, 2, 2, 0}, 700, 1.2f},
                          Step{-1, {2, 2, 1, 0}, 700, 1.1f}, Step{-1, {2, 1, 1, 0}, 700, 1.0f},
                          Step{-1, {2, 1, 1, 0}, 700, 1.0f}, // the base level stays
                          Step{+1, {2, 2, 1, 0}, 700, 1.1f}, Step{+1, {2, 2, 2, 0}, 700, 1.2f}}) {
        menu->RollForceSkill(s.dir);
        EXPECT_EQ(States(menu->jumpForceSkills), s.states);
        EXPECT_EQ(money(), s.money);
        EXPECT_EQ(prefs.GetInt("money"), s.money); // the coins are saved with the levels
        // The store holds the value of the highest level in use, not its index: with states {2, 2,
        // 1, 0} that is level 1, so 1.1.
        EXPECT_FLOAT_EQ(prefs.GetFloat("jump_force_level"), s.value);
        EXPECT_FLOAT_EQ(SkillsMenu::JumpForceValue(), s.value);
        EXPECT_EQ(menu->moneyText->text, std::to_string(s.money) + "$");
    }
    // The default of -1 is no valid state, so a key that was not written fails here and cannot
    // pass for a locked level's 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(prefs.GetInt("jump_force_skills_" + std::to_string(i), -1), menu->jumpForceSkills[size_t(i)].state);
    EXPECT_EQ(menu->jumpForceSkillIndicator->nextPrice->text, "400$");
    // The line is expected from the step down at the base, the one roll in the list that could not
    // act.
    const auto& logs = eng::Log::Lines();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const eng::LogLine& l) { return l.text == "CAN'T PERFORM ACTION"; }));

    // Another opening reads the same states back.
    menu->sceneObject().SetActive(false);
    // Back to the starting states, so the levels found in use after Open() must have come from the
    // store.
    menu->jumpForceSkills = Row(4, {0, 100, 200, 400});
    Open();
    EXPECT_EQ(States(menu->jumpForceSkills), (std::vector<int>{2, 2, 2, 0}));
}

TEST_F(SkillsMenuTest, APurchaseWithCoinsIsReportedAndAFreeStepIsNot) {
    const beacon::Analytics& analytics = testsupport::ReadyAnalytics(engine, kDt);
    Open();
    menu->RollForceSkill(+1);  // bought: 100
    menu->RollRotateSkill(+1); // bought: 150
    menu->RollForceSkill(-1);
    menu->RollForceSkill(+1);  // bought before: free
    menu->RollBloodSkill(+1);  // granted, never sold
    // Five rolls leave two events. ASSERT is used because the lines below index both of them.
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(beacon::Analytics::EventJson(analytics.events()[0]), R"({"event":"buy_skill","parameters":{"subType":"jump"}})");
    EXPECT_EQ(beacon::Analytics::EventJson(analytics.events()[1]), R"({"event":"buy_skill","parameters":{"subType":"rotate"}})");
}

TEST_F(SkillsMenuTest, TooFewCoinsOrTheTopLevelChangeNothing) {
    // With an argument, money() sets the balance and does not add to it. 120 coins are too few for
    // the first rotate level at 150.
    GameData::instance()->money(120);
    Open();
    menu->RollRotateSkill(+1);
    EXPECT_EQ(States(menu->rotateForceSkills), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(money(), 120);

    GameData::instance()->money(10000);
    // Four rolls on a row of three: the first two buy levels 1 and 2, and the other two find
    // nothing above and must not take coins.
    for (int i = 0; i < 4; ++i)
        menu->RollRotateSkill(+1);
    EXPECT_EQ(States(menu->rotateForceSkills), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(money(), 10000 - 150 - 300);
    EXPECT_EQ(menu->rotateForceSkillIndicator->nextPrice->text, "MAX");
    EXPECT_FLOAT_EQ(SkillsMenu::RotateForceValue(), 1.2f);
    menu->RollRotateSkill(-1);
    EXPECT_EQ(menu->rotateForceSkillIndicator->nextPrice->text, "MAX"); // still every level bought

    // A row of one level: nothing to step up to.
    menu->rotateForceSkills = Row(1, {0});
    // Index 1 does not exist in this row, so the step has to stop before it looks at a next level.
    menu->RollRotateSkill(+1);
    EXPECT_EQ(States(menu->rotateForceSkills), (std::vector<int>{2}));
    EXPECT_EQ(menu->rotateForceSkillIndicator->nextPrice->text, "MAX");
}

TEST_F(SkillsMenuTest, BloodLevelsAreGrantedNeverSold) {
    Open();
    menu->RollBloodSkill(+1); // not bought: the step ends without effect
    Run(0.2f);
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 0, 0}));
    menu->RollBloodSkillCallback(false);
    // Twice the half second that a grant takes, so a refusal that still raised the level late
    // would be seen.
    Run(1.0f);
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 0, 0}));

    menu->RollBloodSkillCallback(true); // half a second later the next level is in use
    // The checks lie on both sides of the half second, at 0.3 s and at 0.7 s, clear of the exact
    // moment.
    Run(0.3f);
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 0, 0}));
    Run(0.4f);
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 2, 0}));
    EXPECT_FLOAT_EQ(SkillsMenu::BloodAmountValue(), 1.1f);
    EXPECT_EQ(money(), 1000);

    menu->RollBloodSkill(-1);
    menu->RollBloodSkill(-1); // at the base: silent
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 1, 0}));
    menu->RollBloodSkill(+1); // bought before: back in use
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 2, 0}));
    // Takes a locked level into use at once: no callback is needed, and no frame runs before the
    // check.
    menu->RollBloodSkillCodeNoAds(+1);
    EXPECT_EQ(States(menu->bloodAmountSkills), (std::vector<int>{2, 2, 2}));
    EXPECT_FLOAT_EQ(prefs.GetFloat("bloodAmount"), 1.2f);
}

} // namespace
