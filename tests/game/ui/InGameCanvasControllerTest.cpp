/*
 * Drives the in-level display through simulated button presses, direct calls and game events, then
 * compares its texts, groups and timers. Most tests call MakeLevel, run a frame so that the
 * canvases start, act, and then run enough frames for a fade or delay to end before they check.
 * Requests to restart or leave the level end in the counters of the RecordingGC, so no scene
 * changes. The test of the lives texts builds an engine for each game type instead of using the
 * fixture's level.
 */
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/RunZoneTrigger.h"
#include "game/player/CustomButton.h"
#include "game/player/InGameRotationButton.h"
#include "game/player/RunStartButton.h"
#include "game/ui/GameInfoBar.h"
#include "tests/game/ui/InGameCanvasFixture.h"

#include <string>

namespace hudtest {
namespace {

using InGameCanvasControllerTest = InGameCanvasFixture;

// Hands the event straight to the button, with no hit test, so a test can hold a button whose
// group is hidden. The button counts as held until Lift is called on it.
void Press(CustomButton& b) {
    eng::PointerEventData data;
    b.OnPointerDown(data);
}
void Lift(CustomButton& b) {
    eng::PointerEventData data;
    b.OnPointerUp(data);
}

TEST_F(InGameCanvasControllerTest, HeldButtonsSumToTurnsAndOppositeOnesCancel) {
    MakeLevel();
    InGameRotationButton& left = *hud->leftRotationButton;
    InGameRotationButton& right = *hud->rightRotationButton;
    // With both directions at 0 the next check would still pass and the sums below would prove
    // nothing.
    ASSERT_NE(left.direction, 0);
    ASSERT_EQ(left.direction, -right.direction); // the two turn opposite ways
    struct Case {
        bool left, right;
        int rotation, jumpDirection;
    };
    // With both held the turns add up to left + (-left) = 0, and the jump directions to -1 + 1 =
    // 0.
    for (const Case c : {Case{false, false, 0, 0}, Case{true, false, left.direction, -1},
                         Case{false, true, right.direction, 1}, Case{true, true, 0, 0}}) {
        // The comma keeps both presses in the one statement the `if` governs; with a semicolon the
        // jump button would be pressed in every case.
        if (c.left) Press(left), Press(*hud->leftJumpDirectionButton);
        if (c.right) Press(right), Press(*hud->rightJumpDirectionButton);
        EXPECT_EQ(hud->RotationInput(), c.rotation) << c.left << c.right;
        EXPECT_EQ(hud->JumpDirectionInput(), c.jumpDirection) << c.left << c.right;
        // Lifts all four, held or not, so that the next case starts with nothing pressed. A lift
        // without a press must therefore leave the sums alone.
        Lift(left), Lift(right), Lift(*hud->leftJumpDirectionButton), Lift(*hud->rightJumpDirectionButton);
    }
}

TEST_F(InGameCanvasControllerTest, JumpDirectionButtonsTurnTheRunZoneOnlyWhenOneIsHeld) {
    MakeLevel();
    auto* zone = engine.CreateObject("RunZone").AddComponent<RunZoneTrigger>();
    zone->targetDirectionAngle = 30.0f;
    Frame();

    Press(*hud->leftJumpDirectionButton);
    Press(*hud->rightJumpDirectionButton);
    Frames(5);
    EXPECT_FLOAT_EQ(zone->targetDirectionAngle, 30.0f); // both held: no change

    Lift(*hud->leftJumpDirectionButton);
    Frames(5);
    // The right button gives a jump direction of +1, yet the angle falls: the zone turns against
    // the sign of the input. Only the sense of the turn is checked, not its rate.
    EXPECT_LT(zone->targetDirectionAngle, 30.0f); // the right one alone turns it down
    Lift(*hud->rightJumpDirectionButton);

    // No frame runs between the two checks, so SendJumpInput has to set the flag on the zone
    // during the call itself.
    EXPECT_FALSE(zone->forcedSlowmotionStop);
    hud->SendJumpInput();
    EXPECT_TRUE(zone->forcedSlowmotionStop);
}

TEST_F(InGameCanvasControllerTest, LivesGoToTheTextOfTheGameType) {
    struct Case {
        GameType type;
        const char* parkour;
        const char* killer;
    };
    for (const Case c : {Case{GameType::parkour, "2/3", "3/3"}, Case{GameType::killer, "3/3", "2/3"},
                         Case{GameType::none, "3/3", "3/3"}}) {
        // Declared inside the loop, so each case's level is destroyed before the next one is
        // built.
        eng::Engine level;
        eng::RenderSystem::Of(level).SetHeadless(1920, 1080);
        eng::SceneObject& o = level.CreateObjectUnderConstruction("Controller");
        // The type is set while the object is still under construction, so it is in place before
        // the canvases are made and read it.
        o.AddComponent<RecordingGC>()->gameType = c.type;
        level.FinishConstruction(o);
        CanvasManager* canvases =
            level.Instantiate(*eng::Resources::Load("UI/CanvasManager"))->GetComponent<CanvasManager>();
        InGameCanvasController* display = canvases->inGameCanvasController.Get();
        level.RunFrame(kDt); // the hub's start writes the full lives: 3/3
        // Has to follow the start frame, or the start would write 3/3 over the 2/3. The text of
        // the other game type keeps its 3/3, which shows that the call did not touch it.
        display->SetLifesCount(2, 3);
        EXPECT_EQ(display->lifesCountParkourText->text, c.parkour) << int(c.type);
        EXPECT_EQ(display->lifesCountKillerText->text, c.killer) << int(c.type);
        // The event registry is static and outlives the level, so the listeners of this case are
        // dropped before its engine goes away.
        GameEvents::UnregisterAllEvents();
    }
}

TEST_F(InGameCanvasControllerTest, TheHubShowsTheInfoBarOfTheGameTypeAtStart) {
    MakeLevel(GameType::killer);
    Frame();
    EXPECT_TRUE(hud->killerInfoBarLayoutGroup->activeSelf());
    EXPECT_FALSE(hud->parkourInfoBarLayoutGroup->activeSelf());
    EXPECT_TRUE(hud->enemiesCountText->sceneObject().activeSelf());
    EXPECT_EQ(hud->lifesCountKillerText->text, "3/3");
    hud->SetEnemiesCount(4, 7);
    EXPECT_EQ(hud->enemiesCountText->text, "4/7");
    // A fresh store holds 1000. The display puts the sign last and uses no thousands separator,
    // unlike the menu's "$5,000".
    EXPECT_EQ(hud->moneyText->text, "1000 $");
}

TEST_F(InGameCanvasControllerTest, GroupsFollowTheLevelMomentsAndALevelResetBringsBackTheStart) {
    MakeLevel();
    Frame();
    eng::SceneObject& before = *hud->beforeStartGroup;
    eng::SceneObject& after = *hud->afterStartGroup;
    ASSERT_TRUE(before.activeSelf());
    ASSERT_FALSE(after.activeSelf());

    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    // Ten frames of 0.05 s, enough for the fade to end; the group turns inactive only then.
    Run(0.5f);
    EXPECT_FALSE(before.activeSelf());
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    // Read before another frame runs, so the start time must be taken while the event is handled.
    EXPECT_FLOAT_EQ(hud->gamePlayStartTime, float(engine.time().time()));
    Run(0.5f);
    EXPECT_TRUE(after.activeSelf());

    RunStartButton& run = *hud->runStartButton;
    // Leaves traces of a run for the reset to clear: a released start button and a jump button
    // that is held and never lifted.
    run.runStartButtonState = RunStartButtonState::released;
    Press(*hud->leftJumpDirectionButton);
    hud->LevelReset();
    Run(0.5f);
    EXPECT_TRUE(before.activeSelf());
    EXPECT_FALSE(after.activeSelf());
    EXPECT_EQ(run.runStartButtonState, RunStartButtonState::none);
    EXPECT_NE(hud->leftJumpDirectionButton->customButtonState, CustomButtonState::pressed);
    // The lost life shows on the info bar.
    ASSERT_NE(hud->gameInfoBar->animator.Get(), nullptr);
    EXPECT_TRUE(hud->gameInfoBar->animator->GetCurrentStateInfo(0).IsName("lifesReductionParkour"));
}

TEST_F(InGameCanvasControllerTest, RestartIsIgnoredInTheFirstHalfSecondOfGameplay) {
    MakeLevel();
    Frame();
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    // Six frames, 0.3 s, are still inside the half second; the next six bring it to 0.6 s, and the
    // same call then gets through.
    Run(0.3f);
    hud->Restart();
    EXPECT_EQ(gc->restarts, 0);
    Run(0.3f);
    hud->Restart();
    EXPECT_EQ(gc->restarts, 1);

    hud->RestartHard();
    hud->NextLevel();
    hud->SkipLevel();
    hud->GotoMainMenu();
    EXPECT_EQ(gc->hardRestarts + gc->nextLevels + gc->skips + gc->menus, 4);
}

TEST_F(InGameCanvasControllerTest, ANotificationWhileOneShowsIsDropped) {
    MakeLevel();
    Frame();
    eng::SceneObject& bar = *hud->notificationBarRoot;
    eng::Text& text = *hud->notificationBarText;
    hud->ShowNotificationBar("first", 1.0f);
    Run(0.5f);
    EXPECT_TRUE(bar.activeSelf());
    // Comes 0.5 s into the first notice. If it restarted the timer, the bar would last until about
    // 1.8 s and still be active at the check at 1.5 s.
    hud->ShowNotificationBar("second", 1.0f);
    EXPECT_EQ(text.text, "first");
    Run(1.0f); // 1 s shown, then the 0.3 s fade out
    EXPECT_FALSE(bar.activeSelf());
    EXPECT_FALSE(hud->notificationShowing());
    // The weapon menu uses the same bar, so its text is accepted only because the first notice has
    // finished.
    hud->PlayerWeaponMenuClick();
    EXPECT_EQ(text.text, "\"Player weapons\" system still WorkInProgress,\n it will be released beta v0.2.");
    EXPECT_TRUE(bar.activeSelf());
}

TEST_F(InGameCanvasControllerTest, TheWeaponLockedNoticeNamesLevel16UntilLevelID15) {
    MakeLevel();
    Frame();
    gc->canUseWeapon = false;
    // Level numbers on screen are levelID + 1, so "Level 16" is levelID 15, and 14 is the last one
    // that still gets the unlock text.
    gc->levelID = 14;
    eng::Text& notice = *hud->weaponLockedNotification;
    hud->ActivatePlayerWeapon();
    EXPECT_EQ(notice.text, "<size=20>Unlocks at</size>\nLevel 16");
    Run(1.0f);
    EXPECT_TRUE(notice.sceneObject().activeSelf());
    // From here a new notice would read "Can't use\nweapon", so the unchanged text shows that the
    // second call was dropped.
    gc->levelID = 15;
    hud->ActivatePlayerWeapon(); // still showing: ignored
    EXPECT_EQ(notice.text, "<size=20>Unlocks at</size>\nLevel 16");
    Run(1.5f); // 2 s in all, then the fade out
    EXPECT_FALSE(notice.sceneObject().activeSelf());
    EXPECT_FALSE(hud->weaponLockedShowing());
    hud->ActivatePlayerWeapon();
    EXPECT_EQ(notice.text, "Can't use\nweapon");
}

TEST_F(InGameCanvasControllerTest, LeavingWeaponModeFillsTheCooldownOverTheDelay) {
    MakeLevel();
    Frame();
    gc->canUseWeapon = true;
    eng::Image& fill = *hud->playerWeaponUseImage;
    fill.fillAmount = 1.0f;
    EXPECT_TRUE(hud->WeaponCooldownOver()); // nothing used yet: no cooldown
    const float delay = hud->PlayerWeaponUseDelay();
    ASSERT_GT(delay, 0.0f);
    // Passing false leaves weapon mode, which stamps the use time and starts the cooldown.
    hud->ShowPlayerWeaponGroup(false);
    const float left = hud->lastPlayerWeaponUseTime;
    EXPECT_FLOAT_EQ(left, float(engine.time().time()));
    Run(delay * 0.5f);
    // The fill was 1 before leaving, so about 0.5 at half the delay means it started over and is
    // climbing back. The tolerance allows for the 0.05 s frame steps.
    EXPECT_NEAR(fill.fillAmount, 0.5f, 0.02f);
    EXPECT_FALSE(hud->WeaponCooldownOver());
    hud->ActivatePlayerWeapon(); // during the cooldown: no notice either
    EXPECT_FALSE(hud->weaponLockedShowing());
    // Four frames beyond the full delay, so that rounding to whole frames cannot leave the
    // cooldown unfinished.
    Run(delay * 0.5f + 0.2f);
    EXPECT_TRUE(hud->WeaponCooldownOver());
    const float settled = fill.fillAmount;
    EXPECT_NEAR(settled, 1.0f, 0.02f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(fill.fillAmount, settled); // afterwards the fill stays
}

TEST_F(InGameCanvasControllerTest, TheMenuAndTheWholeDisplayFade) {
    MakeLevel();
    Frame();
    eng::SceneObject& menu = *hud->gameMenuRoot;
    hud->ActivateInGameMenu(false); // false opens nothing
    Run(0.5f);
    EXPECT_FALSE(menu.activeSelf());
    hud->ActivateInGameMenu(true);
    Run(0.5f);
    EXPECT_TRUE(menu.activeSelf());
    hud->ExitMenu();
    Run(0.5f);
    EXPECT_FALSE(menu.activeSelf());

    // Goes through the hub and switches off the display's root object, not just a group inside it.
    hub->ActivateInGameCanvas(false);
    Run(0.5f);
    EXPECT_FALSE(hud->sceneObject().activeSelf());
}

} // namespace
} // namespace hudtest
