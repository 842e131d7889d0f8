/*
 * Drives the main menu's controller through its playground, its taps and the motion of its follow
 * target. Two tests load the whole menu scene, because enemies, buttons and the hint have to work
 * together there, while the target test builds a lone controller by hand. Time passes only through
 * Frames, and the hint's dismissal is followed through the store as well as on screen.
 */
#include "game/core/MainMenuGC.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameEvents.h"
#include "game/level/LifetimeLimit.h"
#include "game/player/StickmanPlayer.h"
#include "game/ui/MenuCanvas.h"
#include "tests/game/ui/MenuSceneFixture.h"

#include <gtest/gtest.h>

namespace {

class MainMenuGCTest : public menutest::MenuSceneFixture {
protected:
    // Dropped things are recognised by their LifetimeLimit component, so the count falls again
    // when they expire.
    size_t Dropped() const { return engine.FindComponents<LifetimeLimit>().size(); }
};

TEST_F(MainMenuGCTest, ThePlaygroundIsInPlayAtOnceWithItsEnemiesAwake) {
    ASSERT_TRUE(engine.LoadSceneNow("menu"));
    Frames(3);
    auto* gc = engine.FindComponent<MainMenuGC>();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->GetGameType(), GameType::none);
    EXPECT_EQ(gc->GetGameState(), GameState::gameplay);
    EXPECT_EQ(gc->levelType, -1);
    EXPECT_TRUE(MainMenuGC::crossPromotionStarted());
    EXPECT_TRUE(gc->stickmanPlayer()->IsPhysical()); // the ragdoll took over from the twin
    const auto enemies = engine.FindComponents<StickmanEnemy>();
    // Without this check the loop below would pass on a scene with no enemies.
    EXPECT_FALSE(enemies.empty());
    for (const StickmanEnemy* enemy : enemies)
        EXPECT_TRUE(enemy->playerJumped);

    // A second death, or a finish after it, changes nothing.
    gc->OnPlayerDeath();
    gc->OnPlayerDeath();
    gc->ReachFinish();
    EXPECT_EQ(gc->GetGameResult(), GameResult::lose);
    EXPECT_EQ(gc->GetGameState(), GameState::after_gameplay);
}

TEST_F(MainMenuGCTest, ATapOnEmptyScreenDropsSomethingAndTheFirstDismissesTheHintForGood) {
    prefs.SetInt("privacy_policy", 1);
    ASSERT_TRUE(engine.LoadSceneNow("menu"));
    Frames(3);
    MenuCanvas* menu = engine.FindComponent<MenuCanvas>();
    ASSERT_TRUE(menu->spawnClickGroup->activeSelf());
    const auto skills = eng::UiSystem::Of(engine).ElementScreenCenter("SkillsButton");
    ASSERT_TRUE(skills);
    Tap(*skills); // a button: nothing falls
    EXPECT_EQ(Dropped(), 0u);
    EXPECT_EQ(prefs.GetInt("showed-menu-spawn-click"), 0);
    Tap(*eng::UiSystem::Of(engine).ElementScreenCenter("BackButton")); // out of the skills menu
    // The extra frames would reveal a drop that came late from either button tap.
    Frames(30);
    EXPECT_EQ(Dropped(), 0u);

    Tap({700, 300});
    EXPECT_EQ(Dropped(), 1u);
    EXPECT_FALSE(menu->spawnClickGroup->activeSelf());
    EXPECT_EQ(prefs.GetInt("showed-menu-spawn-click"), 1);
    Tap({600, 400});
    EXPECT_EQ(Dropped(), 2u);
    EXPECT_EQ(prefs.GetInt("showed-menu-spawn-click"), 1);
    EXPECT_FALSE(menu->spawnClickGroup->activeSelf());

    // Dropped things go again after their lifetime.
    Frames(int(13.0f / kDt));
    EXPECT_EQ(Dropped(), 0u);

    // The next visit keeps the hint away.
    prefs.SetInt("showed-menu-spawn-click", 1);
    ASSERT_TRUE(engine.LoadSceneNow("menu"));
    Frames(3);
    EXPECT_FALSE(engine.FindComponent<MenuCanvas>()->spawnClickGroup->activeSelf());
}

// The controller is built in two stages so that its target is assigned before construction
// finishes. The first frame then records the target's place as the centre of later wandering.
TEST_F(MainMenuGCTest, TheTargetDriftsToTheOriginThenWandersAroundItsStart) {
    eng::SceneObject& target = engine.CreateObject("Target");
    target.transform().SetPosition({10, 5, 0});
    eng::SceneObject& o = engine.CreateObjectUnderConstruction("Controller");
    auto* gc = o.AddComponent<MainMenuGC>();
    gc->playerFollowTarget = &target.transform();
    engine.FinishConstruction(o);
    Frames(1);
    EXPECT_EQ(gc->startPosition, (eng::Vec3{10, 5, 0}));
    const float startDistance = target.transform().position().Length();
    // Together with the single frame above this stays just short of the first pick, so the target
    // is still heading from (10, 5, 0), about 11.18 units out, towards the origin.
    Frames(int(2.9f / kDt));
    EXPECT_EQ(gc->targetPlayerPosition, (eng::Vec3{})); // none picked yet: the origin
    EXPECT_LT(target.transform().position().Length(), startDistance);
    for (int pick = 0; pick < 6; ++pick) {
        // Each pass is long enough for a pick to have been made, so the goal can no longer be the
        // origin.
        Frames(int(3.0f / kDt));
        // Picks are measured from the starting place, not from where the target is now; the small
        // margin absorbs float rounding.
        EXPECT_LE((gc->targetPlayerPosition - gc->startPosition).Length(), gc->motionRadius + 1e-3f);
        EXPECT_NE(gc->targetPlayerPosition, (eng::Vec3{}));
    }
}

} // namespace
