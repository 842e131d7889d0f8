/*
 * Checks how a Parkour level ends or starts over: by a finish, a death, a restart or a rewarded
 * skip. MakeLevel sets up a controller for a named scene, the test calls its handlers directly,
 * and the effects are read from the store, the controller's state and the list of requested loads.
 * The store carries over between controllers within a test, which is how a repeated win is told
 * from a first one.
 */
#include "game/core/ParkourGC.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/effects/SoundPlayerInstance.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "tests/game/core/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

/// A Parkour controller alone in a scene of a given name, with a fresh store.
class ParkourGCTest : public ControllerFixture {
protected:
    ParkourGC* MakeLevel(const std::string& scene) {
        ParkourGC* gc = MakeController<ParkourGC>(scene);
        Run(0.2); // past the sounds' first delay
        return gc;
    }
    // Rounds to the nearest frame, so 0.2 seconds is 12 frames.
    void Run(double seconds) {
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i)
            engine.RunFrame(1.0f / 60.0f);
    }
    int Money() { return prefs.GetInt(GameData::kMoneyKey, GameData::kDefaultMoney); }
    int LevelKey(int id) { return prefs.GetInt("parkour_level_" + std::to_string(id), 0); }
    // Inactive players are found as well, but their false adds 0, so only active ones count.
    size_t SoundsPlaying() {
        size_t n = 0;
        for (SoundPlayerInstance* s : engine.FindComponents<SoundPlayerInstance>())
            n += s->sceneObject().activeSelf();
        return n;
    }
};

TEST_F(ParkourGCTest, AWinPaysTheFirstRewardOnceThenTheLaterOneAndOpensTheNextLevel) {
    // Opened but not completed, so the coming win counts as the first pass.
    prefs.SetInt("parkour_level_4", 1);
    ParkourGC* gc = MakeLevel("Parkour_4");
    const LevelData level = gc->levelData;
    ASSERT_EQ(level.id, 4);

    gc->ReachFinish();
    EXPECT_EQ(gc->GetGameResult(), GameResult::win);
    EXPECT_EQ(gc->GetGameState(), GameState::after_gameplay);
    EXPECT_TRUE(gc->firstPass);
    EXPECT_EQ(gc->levelReward, level.firstReward);
    EXPECT_EQ(Money(), GameData::kDefaultMoney + level.firstReward);
    EXPECT_EQ(LevelKey(4), 2);
    EXPECT_EQ(LevelKey(5), 1);

    gc->ReachFinish(); // the result is set: a second touch pays nothing
    EXPECT_EQ(Money(), GameData::kDefaultMoney + level.firstReward);

    // Marked completed beforehand, so the second win would be caught if it wrote the opened value,
    // 1, over it.
    prefs.SetInt("parkour_level_5", 2);
    // The new controller finds level 4 stored as 2 by the first win and therefore pays the later,
    // repeat reward.
    ParkourGC* again = MakeLevel("Parkour_4");
    again->ReachFinish();
    EXPECT_FALSE(again->firstPass);
    EXPECT_EQ(again->levelReward, level.susequentReward);
    EXPECT_EQ(Money(), GameData::kDefaultMoney + level.firstReward + level.susequentReward);
    EXPECT_EQ(LevelKey(5), 2) << "a completed next level stays completed";
}

TEST_F(ParkourGCTest, DyingFirstMakesTheFinishIgnored) {
    ParkourGC* gc = MakeLevel("Parkour_2");
    gc->OnPlayerDeath();
    EXPECT_EQ(gc->GetGameResult(), GameResult::lose);
    gc->ReachFinish();
    EXPECT_EQ(gc->GetGameResult(), GameResult::lose);
    EXPECT_EQ(Money(), GameData::kDefaultMoney);
    EXPECT_EQ(LevelKey(2), 0);
}

// Two restarts bring the lives to 2 and then 1 without leaving the scene. The third has no life to
// spare and requests a full load instead.
TEST_F(ParkourGCTest, SoftRestartsCostALifeUntilTheLastReloadsTheLevel) {
    ParkourGC* gc = MakeLevel("Parkour_1");
    int restarts = 0;
    GameEvents::RegisterEvent(GameEvent::on_restart, GameAction::From([&] { ++restarts; }));
    for (int expectedLives : {2, 1}) {
        // Put back into play each time, so that before_start afterwards can only come from the
        // restart.
        gc->SetGameState(GameState::gameplay);
        // Other sounds may be active already, so the swoosh is measured as one more than this
        // count.
        const size_t soundsBefore = SoundsPlaying();
        gc->RestartLevel();
        Run(0.3);
        EXPECT_EQ(gc->playerLifesCount, expectedLives);
        EXPECT_EQ(gc->GetGameState(), GameState::before_start);
        EXPECT_EQ(SoundsPlaying(), soundsBefore + 1) << "the soft restart plays its swoosh";
        EXPECT_TRUE(loads.empty());
    }
    EXPECT_EQ(restarts, 2);
    gc->RestartLevel();
    // The cover says why the level starts over and stays long enough to be read.
    const SceneTransitionCanvas* cover = SceneTransitionCanvas::_instance.Get();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->caption->text, ParkourGC::kOutOfLivesText);
    // Nothing may load in the first second and the load must come by the end of the next, which
    // pins down the longer hold of the cover. An ordinary skip has loaded within one second.
    Run(1.0);
    EXPECT_TRUE(loads.empty());
    Run(1.0);
    EXPECT_EQ(loads, std::vector<std::string>{"Parkour_1"}) << "the last life reloads the level";
}

TEST_F(ParkourGCTest, ASkipPaysOnlyForACompletedAdvertAndMovesOn) {
    ParkourGC* gc = MakeLevel("Parkour_3");
    // All three results go to the same controller, so none of them may set a result or pay before
    // the completed one arrives.
    for (RewardedResult r : {RewardedResult::closed, RewardedResult::failed, RewardedResult::error})
        gc->OnSkipLevelResult(r);
    Run(1.0);
    EXPECT_EQ(gc->GetGameResult(), GameResult::none);
    EXPECT_EQ(Money(), GameData::kDefaultMoney);
    EXPECT_TRUE(loads.empty());

    // Read now because the controller no longer exists once the next level has loaded.
    const int reward = gc->levelData.firstReward;
    gc->OnSkipLevelResult(RewardedResult::complete);
    Run(1.0); // the next level is loaded: the controller is gone
    EXPECT_EQ(LevelKey(3), 2);
    EXPECT_EQ(Money(), GameData::kDefaultMoney + reward);
    EXPECT_EQ(loads, std::vector<std::string>{"Parkour_4"});

    // Cleared so that the final check sees only the last level's request, not the earlier
    // Parkour_4.
    loads.clear();
    ParkourGC* last = MakeLevel("Parkour_19");
    last->OnSkipLevelResult(RewardedResult::complete);
    Run(1.0);
    EXPECT_EQ(LevelKey(19), 2);
    EXPECT_EQ(loads, std::vector<std::string>{"Parkour_19"}) << "the last level reloads itself";
}

} // namespace
