/*
 * Checks the four result screens, a win and a loss for each of two game types, and the path from
 * their buttons to the game controller. ShowGameResult picks a screen from the result and the
 * type, reads the reward and the last-level answer from the controller, and fades the screen in,
 * so the tests set the controller first and run frames before reading the final state. The
 * controller is a test double that counts requests instead of carrying them out. Button presses
 * reach it through the in-game display, which the button test has to instantiate as well. Reward
 * formatting is a static function and is tested without an engine.
 */
#include "game/ui/GameResultCanvas.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/GameEvents.h"
#include "game/ui/CanvasManager.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

/// A controller whose last-level answer and reward the test sets, and which counts scene changes.
class ResultTestGC : public GameControllerBase {
    FLIPFALL_COMPONENT(ResultTestGC, GameControllerBase)
public:
    bool lastLevel = false;
    int nextLevels = 0, hardRestarts = 0, menus = 0, skips = 0;

    // The overrides do not call the base class, so a press changes a counter and no scene is
    // loaded or restarted.
    bool CurrentLevelIsLast() const override { return lastLevel; }
    void NextLevel() override { ++nextLevels; }
    void RestartLevelHard() override { ++hardRestarts; }
    void GotoMainMenu() override { ++menus; }
    void SkipLevel() override { ++skips; }
};

/// The result screens from their template "UI/GameResultCanvas" with a test controller.
class GameResultCanvasTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        // Event registrations are reached statically and are not tied to the fixture, so they are
        // cleared before the controller is created and again in TearDown; otherwise handlers could
        // carry over between tests.
        GameEvents::UnregisterAllEvents();
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        // The controller is finished before the result canvas is instantiated, so it is already
        // there for the canvas.
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("Controller");
        gc = o.AddComponent<ResultTestGC>();
        engine.FinishConstruction(o);
        eng::SceneObject* source = eng::Resources::Load("UI/GameResultCanvas");
        ASSERT_NE(source, nullptr);
        result = engine.Instantiate(*source)->GetComponent<GameResultCanvas>();
        ASSERT_NE(result, nullptr);
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
    void Run(float seconds = 0.5f) {
        // Rounded to the nearest frame count: 0.5 s gives 10 frames and 0.1 s gives 2.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            engine.RunFrame(kDt);
    }
    /// Which of the four screens are active: parkour win, parkour lose, killer win, killer lose.
    std::array<bool, 4> Shown() const {
        // The flags are each group's own active state, so a screen counts as shown from the start
        // of its fade-in, while it is still partly transparent.
        return {result->parkourWinGroup->activeSelf(), result->parkourLoseGroup->activeSelf(),
                result->killerWinGroup->activeSelf(), result->killerLoseGroup->activeSelf()};
    }
    eng::Button& ButtonIn(eng::SceneObject& group, const std::string& name) const {
        // The path is relative to the group, for example "Panel/SkipButton", so buttons of the
        // same name on different screens stay apart.
        eng::Transform* t = group.transform().Find("Panel/" + name);
        EXPECT_NE(t, nullptr) << name;
        return *t->sceneObject().GetComponent<eng::Button>();
    }

    eng::Prefs prefs;
    eng::Engine engine;
    ResultTestGC* gc = nullptr;
    GameResultCanvas* result = nullptr;
};

TEST(GameResultCanvasDigits, GroupsOfThreeFromTheRightNeverInFront) {
    struct Case {
        int reward;
        const char* separator;
        const char* text;
    };
    // Digits are grouped from the right: 1234567 splits into 1, 234 and 567. A full leading group
    // gets no separator, and the minus sign is not counted as a digit, so -250 does not become
    // "-.250". INT_MIN is included because its magnitude, 2147483648, does not fit in an int and
    // cannot be had by negating one.
    for (const Case c : {Case{0, ".", "0"}, Case{7, ".", "7"}, Case{250, ".", "250"}, Case{999, ".", "999"},
                         Case{1000, ".", "1.000"}, Case{1500, ".", "1.500"}, Case{12345, ".", "12.345"},
                         Case{123456, ".", "123.456"}, Case{1234567, ".", "1.234.567"},
                         Case{1500, ",", "1,500"}, Case{1234567, "", "1234567"}, Case{-1500, ".", "-1.500"},
                         Case{-250, ".", "-250"}, Case{INT_MIN, ".", "-2.147.483.648"}})
        EXPECT_EQ(GameResultCanvas::GetFormatedDigit(c.reward, c.separator), c.text) << c.reward;
}

TEST_F(GameResultCanvasTest, AParkourWinShowsTheRewardAndHidesNextAfterTheLastLevel) {
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last);
        // The button starts each round active. With the last level it must be hidden by the call;
        // otherwise it must be left on, and the hidden state of the first round cannot leak into
        // the second.
        result->parkourNextLevelButton->SetActive(true);
        gc->lastLevel = last;
        gc->levelReward = 1500;
        result->ShowGameResult(GameResult::win, GameType::parkour);
        Run();
        EXPECT_EQ(Shown(), (std::array<bool, 4>{true, false, false, false}));
        // The reward 1500 is formatted with a dot and followed by the dollar sign.
        EXPECT_EQ(result->parkourWinRewardText->text, "1.500$");
        EXPECT_EQ(result->parkourNextLevelButton->activeSelf(), !last);
        EXPECT_TRUE(result->killerNextLevelButton->activeSelf());
        // The win screen is faded out again so that the second round starts without it.
        result->FadeAlpha(false, result->parkourWinGroup.Get());
        Run();
    }
}

TEST_F(GameResultCanvasTest, AKillerLossFadesInOnlyItsScreen) {
    // A marker text: a loss must not write the reward, so it has to be there unchanged at the end,
    // although levelReward is set.
    result->killerWinRewardText->text = "untouched";
    // Being on the last level would hide the next-level button after a win; here it must stay
    // active, since a loss leaves the win screen alone.
    gc->lastLevel = true;
    gc->levelReward = 300;
    result->ShowGameResult(GameResult::lose, GameType::killer);
    // After one frame the group is already active but its alpha is below 1; the full fade is
    // checked after Run.
    engine.RunFrame(kDt);
    EXPECT_TRUE(result->killerLoseGroup->activeSelf());
    EXPECT_LT(result->killerLoseGroup->GetComponent<eng::Image>()->GetAlpha(), 1.0f); // fading in
    Run();
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, true}));
    EXPECT_FLOAT_EQ(result->killerLoseGroup->GetComponent<eng::Image>()->GetAlpha(), 1.0f);
    EXPECT_EQ(result->killerWinRewardText->text, "untouched");
    EXPECT_TRUE(result->killerNextLevelButton->activeSelf());
}

TEST_F(GameResultCanvasTest, OtherTypesAndResultsShowNothing) {
    struct Case {
        GameResult result;
        GameType type;
    };
    // Each pair has `none` on one side, which is enough to show nothing. The cases need no
    // clean-up between them because no screen ever opens.
    for (const Case c :
         {Case{GameResult::win, GameType::none}, Case{GameResult::lose, GameType::none},
          Case{GameResult::none, GameType::parkour}, Case{GameResult::none, GameType::killer}}) {
        result->ShowGameResult(c.result, c.type);
        Run();
        EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false})) << int(c.result) << int(c.type);
    }
}

TEST_F(GameResultCanvasTest, TheScreensButtonsGoThroughTheInGameDisplay) {
    eng::SceneObject* hub = engine.Instantiate(*eng::Resources::Load("UI/CanvasManager"));
    ASSERT_NE(hub, nullptr);
    // The result buttons find the display through this static instance, so it has to be wired
    // before a button is pressed.
    ASSERT_TRUE(CanvasManager::instance->inGameCanvasController);
    Run(0.1f);
    // Showing one screen does not hide another, so both can be open at once and five buttons are
    // tested in one go.
    result->ShowGameResult(GameResult::win, GameType::parkour);
    result->ShowGameResult(GameResult::lose, GameType::killer);
    Run();
    ButtonIn(*result->parkourWinGroup, "NextLevelButton").Press();
    ButtonIn(*result->parkourWinGroup, "ResultRestartButton").Press();
    ButtonIn(*result->killerLoseGroup, "ResultRestartButton").Press();
    ButtonIn(*result->killerLoseGroup, "ResultMenuButton").Press();
    ButtonIn(*result->killerLoseGroup, "SkipButton").Press();
    // No frame runs between the presses and these checks, so the calls reach the controller
    // directly. The two restarts come from the restart buttons of the two screens.
    EXPECT_EQ(gc->nextLevels, 1);
    EXPECT_EQ(gc->hardRestarts, 2);
    EXPECT_EQ(gc->menus, 1);
    EXPECT_EQ(gc->skips, 1);
}

TEST_F(GameResultCanvasTest, EveryButtonIsAComfortableTouchTarget) {
    std::vector<eng::Button*> buttons;
    // The `true` includes inactive objects, which is needed because the four screens are still
    // hidden here.
    result->sceneObject().GetComponentsInChildren<eng::Button>(buttons, true);
    ASSERT_EQ(buttons.size(), 12u); // three on each screen
    for (const eng::Button* b : buttons) {
        const eng::UIRect* r = b->sceneObject().GetComponent<eng::UIRect>();
        EXPECT_GE(r->sizeDeltaX, 120.0f) << b->sceneObject().Path();
        EXPECT_GE(r->sizeDeltaY, 120.0f) << b->sceneObject().Path();
    }
}

} // namespace
