/*
 * Runs the abilities screen and the dialog window inside a real engine, tapping row buttons and
 * stepping frames, then compares progress, money, texts, colours and stored values. The fixture
 * makes its own store current, creates the dialog and then the screen; a test normally sets the
 * balance, opens the screen and taps. Progress holds one number per level: 0 is locked, 1 is
 * bought but out of use, 2 is in use. Money lives in the shared GameData instance, while levels
 * and multipliers are read back through the store.
 */
#include "game/progress/AbilitiesCanvas.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "game/core/GameData.h"
#include "game/progress/AbilityIndicator.h"
#include "game/ui/DialogWindow.h"
#include "tests/support/ReadyAnalytics.h"

#include <gtest/gtest.h>

namespace {

/// The abilities screen and the dialog window from their templates ("UI/AbilitiesCanvas",
/// "UI/DialogWindow"), with an in-memory store.
class AbilitiesCanvasTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        // The store is made current before either template is instantiated, so nothing created
        // below can run against a different one.
        eng::Prefs::SetCurrent(&prefs);
        dialog = engine.Instantiate(*eng::Resources::Load("UI/DialogWindow"))->GetComponent<DialogWindow>();
        ASSERT_NE(dialog, nullptr);
        // The window is registered by hand, and the test of a refused purchase looks for its
        // message in this same object.
        DialogWindow::instance = dialog;
        eng::SceneObject* source = eng::Resources::Load("UI/AbilitiesCanvas");
        ASSERT_NE(source, nullptr);
        screen = engine.Instantiate(*source)->GetComponent<AbilitiesCanvas>();
        ASSERT_NE(screen, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the current-store pointer never outlives
    // the store it points to.
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    /// Opens the screen the way the hub does: a fade in, whose activation loads the states.
    void Open() {
        screen->FadeAlpha(true);
        Run();
    }
    // Adding 0.5 rounds to the nearest frame count: 0.5 / 0.05 gives 10 frames, even if the float
    // quotient lands just under 10 and would truncate to 9.
    void Run(float seconds = 0.5f) {
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            engine.RunFrame(kDt);
    }
    // Pass only names that exist: a fatal ASSERT cannot be used in a function that returns a
    // value, so a failed check does not stop the dereference.
    AbilityProperty& prop(const std::string& name) {
        AbilityProperty* p = screen->GetAbilityProperty(name);
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }
    AbilityIndicator& row(const std::string& name) {
        // The cast is unchecked, so it relies on each property's drawer being an AbilityIndicator.
        return *static_cast<AbilityIndicator*>(prop(name).propertyDrawer.Get());
    }
    /// Taps the row's minus (-1) or plus (+1) button.
    void Tap(const std::string& name, int dir) {
        eng::Transform* t = row(name).sceneObject().transform().Find(dir < 0 ? "MinusButton" : "PlusButton");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(t, nullptr);
        t->sceneObject().GetComponent<eng::Button>()->Press();
    }
    int money() { return GameData::instance()->money(); }
    // The -1 default marks a value that was never saved, since real multipliers run from 1.0 to
    // 1.25.
    float stored(const std::string& name) const { return prefs.GetFloat(name + "_value", -1.0f); }

    // Declared before the engine so that it is destroyed after it, members being destroyed in
    // reverse order.
    eng::Prefs prefs;
    eng::Engine engine;
    DialogWindow* dialog = nullptr;
    AbilitiesCanvas* screen = nullptr;
};

TEST(AbilityValues, LinearFromOneToOneAndAQuarter) {
    struct Case {
        int level, count;
        float value;
    };
    // The expected value is 1 + 0.25 * level / (count - 1): level 3 of 5 gives 1 + 0.25 * 3 / 4 =
    // 1.1875. A single level has no span to divide by and must give 1.0.
    for (const Case c : {Case{0, 5, 1.0f}, Case{1, 5, 1.0625f}, Case{2, 5, 1.125f}, Case{3, 5, 1.1875f},
                         Case{4, 5, 1.25f}, Case{0, 2, 1.0f}, Case{1, 2, 1.25f}, Case{0, 1, 1.0f}})
        EXPECT_FLOAT_EQ(AbilitiesCanvas::LevelValue(c.level, c.count), c.value) << c.level << "/" << c.count;
}

TEST_F(AbilitiesCanvasTest, AFreshInstallHasEverythingLockedAtFirstPrices) {
    Open();
    EXPECT_EQ(screen->moneyText->text, "1000 $");
    for (const std::string name : {"health", "jump_force", "protection", "rotation_speed"}) {
        SCOPED_TRACE(name);
        AbilityProperty& p = prop(name);
        ASSERT_EQ(p.levelCount(), 5);
        EXPECT_EQ(p.progress, std::vector<int>(5, 0));
        EXPECT_EQ(p.values, (std::vector<float>{1.0f, 1.0625f, 1.125f, 1.1875f, 1.25f}));
        EXPECT_EQ(row(name).propertyName, name);
        EXPECT_EQ(row(name).priceText->text, std::to_string(p.prices[0]) + "$");
        ASSERT_EQ(row(name).indicators.size(), 5u);
        for (const auto& pip : row(name).indicators)
            EXPECT_EQ(pip->color, row(name).lockedColor);
        // With no level in use the multiplier is 1.0, the same as level 0 gives, so the first
        // purchase leaves the value unchanged.
        EXPECT_FLOAT_EQ(screen->GetUsedValues().at(name), 1.0f);
    }
    EXPECT_EQ(screen->GetUsedValues().size(), 4u);
}

TEST_F(AbilitiesCanvasTest, JumpForceStepsDownAndBackUpForFree) {
    GameData::instance()->money(10000);
    Open();
    const std::vector<int> prices = prop("jump_force").prices;
    struct Step {
        int dir;
        std::vector<int> progress;
        float value;
        int money;
    };
    const int paid = 10000 - prices[0] - prices[1];
    // Plus buys the first locked level or, if a bought one is out of use, puts the lowest such
    // level back for free. Minus takes the highest used level from 2 to 1 without a refund, and
    // does nothing once none is in use. The value follows the highest level at 2: {2, 2, 0, 0, 0}
    // gives level 1's 1.0625, {2, 1, 0, 0, 0} gives level 0's 1.0.
    for (const Step& s : {Step{+1, {2, 0, 0, 0, 0}, 1.0f, 10000 - prices[0]},
                          Step{+1, {2, 2, 0, 0, 0}, 1.0625f, paid}, Step{-1, {2, 1, 0, 0, 0}, 1.0f, paid},
                          Step{-1, {1, 1, 0, 0, 0}, 1.0f, paid}, Step{-1, {1, 1, 0, 0, 0}, 1.0f, paid},
                          Step{+1, {2, 1, 0, 0, 0}, 1.0f, paid}, Step{+1, {2, 2, 0, 0, 0}, 1.0625f, paid}}) {
        Tap("jump_force", s.dir);
        EXPECT_EQ(prop("jump_force").progress, s.progress);
        EXPECT_FLOAT_EQ(stored("jump_force"), s.value);
        EXPECT_FLOAT_EQ(screen->GetUsedValues().at("jump_force"), s.value);
        EXPECT_EQ(money(), s.money);
        EXPECT_EQ(screen->moneyText->text, std::to_string(s.money) + " $");
    }
    // Each level's state is kept under the ability's name and the level number.
    EXPECT_EQ(prefs.GetInt("jump_force0", -1), 2);
    EXPECT_EQ(prefs.GetInt("jump_force1", -1), 2);
    EXPECT_EQ(prefs.GetInt("jump_force2", -1), 0);
    // Two levels are bought, so the row offers the third one's price.
    EXPECT_EQ(row("jump_force").priceText->text, std::to_string(prices[2]) + "$");
    EXPECT_FLOAT_EQ(stored("health"), 1.0f);

    // Another opening reads the same states back from the store.
    screen->sceneObject().SetActive(false);
    // Wiping the progress in memory proves that the states found after reopening came from the
    // store.
    prop("jump_force").progress = {0, 0, 0, 0, 0};
    Open();
    EXPECT_EQ(prop("jump_force").progress, (std::vector<int>{2, 2, 0, 0, 0}));
}

TEST_F(AbilitiesCanvasTest, EveryLevelBoughtShowsMaxAndStopsThere) {
    GameData::instance()->money(100000);
    Open();
    const std::vector<int> prices = prop("protection").prices;
    int spent = 0;
    for (int i = 0; i < 5; ++i) {
        Tap("protection", +1);
        spent += prices[size_t(i)];
    }
    EXPECT_EQ(prop("protection").progress, std::vector<int>(5, 2));
    EXPECT_EQ(row("protection").priceText->text, "MAX");
    EXPECT_FLOAT_EQ(stored("protection"), 1.25f);
    for (const auto& pip : row("protection").indicators)
        EXPECT_EQ(pip->color, row("protection").usedColor);
    // With no level left to buy, a further plus must neither charge nor change the progress.
    Tap("protection", +1);
    EXPECT_EQ(money(), 100000 - spent);
    EXPECT_EQ(prop("protection").progress, std::vector<int>(5, 2));

    Tap("protection", -1); // level 4 bought but out of use: still every level bought
    EXPECT_EQ(row("protection").priceText->text, "MAX");
    EXPECT_EQ(row("protection").indicators[4]->color, row("protection").unlockedColor);
    // Level 3 is now the highest in use, hence 1 + 0.25 * 3 / 4.
    EXPECT_FLOAT_EQ(stored("protection"), 1.1875f);
}

TEST_F(AbilitiesCanvasTest, AnExactBalanceBuysAndOneCoinLessShowsTheNotification) {
    const int price = prop("health").prices[0];
    GameData::instance()->money(price - 1);
    Open();
    Tap("health", +1);
    EXPECT_EQ(prop("health").progress, std::vector<int>(5, 0));
    EXPECT_EQ(money(), price - 1);
    // Gives the dialog ten frames to appear before its state is checked.
    Run();
    EXPECT_TRUE(dialog->canvasRoot->activeSelf());
    EXPECT_EQ(dialog->dialogText->text, "Don't have enough money!");
    EXPECT_EQ(dialog->singleButtonGroup.buttons[0].buttonText->text, "OK");
    EXPECT_TRUE(dialog->singleButtonGroup.groupRoot->activeSelf());
    dialog->singleButtonGroup.buttons[0].buttonComponent->Press();
    Run();
    EXPECT_FALSE(dialog->canvasRoot->activeSelf());

    // Only the purchase is reported, with the ability's name.
    const beacon::Analytics& analytics = testsupport::ReadyAnalytics(engine, kDt);
    // A balance equal to the price must be enough, leaving exactly 0.
    GameData::instance()->money(price);
    Tap("health", +1);
    EXPECT_EQ(prop("health").progress[0], 2);
    EXPECT_EQ(money(), 0);
    Run();
    EXPECT_FALSE(dialog->canvasRoot->activeSelf());
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(beacon::Analytics::EventJson(analytics.events()[0]), R"({"event":"buy_ability","parameters":{"subType":"health"}})");
}

TEST_F(AbilitiesCanvasTest, UnknownNamesAndOtherDirectionsChangeNothing) {
    Open();
    EXPECT_EQ(screen->GetAbilityProperty("Health"), nullptr); // exact names only
    screen->ClickProperty(nullptr, 1);
    // The direction is not a step count: 2 must not buy two levels, and only +1 and -1 have an
    // effect.
    for (const int dir : {0, 2, -2})
        screen->ClickProperty(&prop("rotation_speed"), dir);
    EXPECT_EQ(prop("rotation_speed").progress, std::vector<int>(5, 0));
    EXPECT_EQ(money(), 1000);
    EXPECT_FLOAT_EQ(stored("rotation_speed"), 1.0f); // a click saves in every case

    // Multipliers in data are replaced by the formula on every load.
    prop("health").values = {9, 9, 9, 9, 9};
    screen->LoadData();
    EXPECT_FLOAT_EQ(prop("health").values[4], 1.25f);
}

TEST_F(AbilitiesCanvasTest, RowButtonsAreComfortableTouchTargets) {
    std::vector<eng::Button*> buttons;
    screen->sceneObject().GetComponentsInChildren<eng::Button>(buttons, true);
    ASSERT_EQ(buttons.size(), 9u); // minus and plus on four rows, and close
    for (const eng::Button* b : buttons) {
        const eng::UIRect* r = b->sceneObject().GetComponent<eng::UIRect>();
        // The object's path in the message tells which of the nine buttons is too small.
        EXPECT_GE(r->sizeDeltaX, 120.0f) << b->sceneObject().Path();
        EXPECT_GE(r->sizeDeltaY, 120.0f) << b->sceneObject().Path();
    }
}

} // namespace
