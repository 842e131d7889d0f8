#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"
#include "game/core/KillerGC.h"
#include "game/core/ParkourGC.h"
#include "game/core/RoutineManager.h"
#include "tests/game/core/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

using GameControllerTest = ControllerFixture;

TEST_F(GameControllerTest, SceneNamesGiveKindAndNumber) {
    struct Case {
        std::string scene;
        int type, id;
    };
    for (const Case& c : std::vector<Case>{{"Parkour_0", 0, 0},
                                           {"Killer_12", 1, 12},
                                           {"Arena_4", -1, 4},
                                           {"menu", -1, 0},
                                           {"Parkour_x", 0, 0}}) {
        const auto parsed = GameControllerBase::ParseSceneName(c.scene);
        EXPECT_EQ(parsed.levelType, c.type) << c.scene;
        EXPECT_EQ(parsed.levelID, c.id) << c.scene;
    }
    EXPECT_EQ(GameControllerBase::NextSceneName("Killer_12"), "Killer_13");
    EXPECT_EQ(GameControllerBase::NextSceneName("Parkour_9"), "Parkour_10");
}

TEST_F(GameControllerTest, CreationReadsTheLevelAndTakesFullLives) {
    KillerGC* gc = MakeController<KillerGC>("Killer_12", 4);
    EXPECT_EQ(GameControllerBase::instance(), gc);
    EXPECT_EQ(gc->levelType, 1);
    EXPECT_EQ(gc->levelID, 12);
    EXPECT_EQ(gc->levelData.id, 12);
    EXPECT_GT(gc->levelData.firstReward, 0);
    EXPECT_EQ(gc->playerLifesCount, 4);
    EXPECT_TRUE(gc->IsFirstLife());
    EXPECT_EQ(gc->GetGameType(), GameType::killer);
    EXPECT_EQ(gc->GetGameState(), GameState::before_start);
    gc->playerLifesCount--;
    EXPECT_FALSE(gc->IsFirstLife());

    GameControllerBase* other = MakeController<GameControllerBase>("Arena_4");
    EXPECT_EQ(other->levelType, -1);
    EXPECT_EQ(other->levelData, LevelData{});
}

TEST_F(GameControllerTest, StartOfGameplayOnTheBusSetsTheState) {
    ParkourGC* gc = MakeController<ParkourGC>("Parkour_3");
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_EQ(gc->GetGameState(), GameState::before_start);
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    EXPECT_EQ(gc->GetGameState(), GameState::gameplay);
    EXPECT_FALSE(gc->CurrentLevelIsLast());
    EXPECT_TRUE(MakeController<ParkourGC>("Parkour_19")->CurrentLevelIsLast());
}

TEST_F(GameControllerTest, NextLevelClearsTheBusStopsDelayedActionsAndLoads) {
    ParkourGC* gc = MakeController<ParkourGC>("Killer_12");
    int fired = 0;
    RoutineManager::instance()->RunAction([&] { ++fired; }, 0.05f);
    gc->NextLevel();
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    EXPECT_EQ(gc->GetGameState(), GameState::before_start); // the registration is gone
    for (int i = 0; i < 10; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(loads.empty()); // the overlay covers the screen first
    for (int i = 0; i < 25; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(loads, (std::vector<std::string>{"Killer_13"}));
}

} // namespace
