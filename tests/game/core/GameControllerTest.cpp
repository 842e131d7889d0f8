#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"
#include "game/core/KillerGC.h"
#include "game/core/ParkourGC.h"
#include "game/core/RoutineManager.h"
#include "tests/game/core/ControllerFixture.h"

#include <functional>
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

// Every way out of a level, with the scene it leads to there or not. Leaving stops the fader, the slow
// motion and every delayed action (the menu keeps the bus, which it clears itself); a scene that is not
// there is not left for at all, so the level goes on with its handlers and its delayed actions.
TEST_F(GameControllerTest, LeavingStopsTheOldLevelUnlessTheSceneIsNotThere) {
    struct Case {
        const char* what;
        std::function<void(ParkourGC&)> leave;
        std::string leadsTo;
        bool sceneThere;
        bool busKept;
    };
    const std::vector<Case> cases = {
        {"next level", [](ParkourGC& gc) { gc.NextLevel(); }, "Parkour_4", true, false},
        {"hard restart", [](ParkourGC& gc) { gc.RestartLevelHard(); }, "Parkour_3", true, false},
        {"menu", [](ParkourGC& gc) { gc.GotoMainMenu(); }, "menu", true, true},
        {"next level that is not there", [](ParkourGC& gc) { gc.NextLevel(); }, "Parkour_4", false, true},
        {"menu that is not there", [](ParkourGC& gc) { gc.GotoMainMenu(); }, "menu", false, true},
    };
    for (const Case& c : cases) {
        loads.clear();
        missing.clear();
        if (!c.sceneThere) missing.insert(c.leadsTo);
        GameEvents::UnregisterAllEvents();
        eng::Log::Clear();
        ParkourGC* gc = MakeController<ParkourGC>("Parkour_3");
        int fired = 0, raised = 0;
        RoutineManager::instance()->RunAction([&] { ++fired; }, 0.05f);
        GameEvents::RegisterEvent(GameEvent::on_restart, GameAction::From([&] { ++raised; }));
        c.leave(*gc);
        c.leave(*gc); // a second press while leaving changes nothing
        GameEvents::TriggerEvent(GameEvent::on_restart);
        for (int i = 0; i < 60; ++i)
            engine.RunFrame(1.0f / 60.0f);
        EXPECT_EQ(raised, c.busKept ? 1 : 0) << c.what;
        EXPECT_EQ(fired, c.sceneThere ? 0 : 1) << c.what;
        EXPECT_EQ(loads, c.sceneThere ? std::vector<std::string>{c.leadsTo} : std::vector<std::string>{})
            << c.what;
        if (c.sceneThere) continue;
        EXPECT_FALSE(gc->leavingScene()) << c.what;
        EXPECT_EQ(engine.activeSceneName(), "Parkour_3") << c.what;
        EXPECT_EQ(engine.missingScene(), c.leadsTo) << c.what;
        bool named = false;
        for (const eng::LogLine& line : eng::Log::Lines())
            named |= line.level == eng::LogLevel::Error &&
                     line.text == "Scene '" + c.leadsTo + "' not found; the scene 'Parkour_3' stays";
        EXPECT_TRUE(named) << c.what;
        // The level goes on: it can still be won.
        gc->ReachFinish();
        EXPECT_EQ(gc->GetGameResult(), GameResult::win) << c.what;
    }
}

// Once the level is being left, nothing more of it counts: a finish or a death under the cover is
// ignored, and so is a soft restart; a soft restart after a death waits for the lose screen.
TEST_F(GameControllerTest, AnEndedOrLeftLevelRefusesWhatWouldFireInTheNextOne) {
    ParkourGC* gc = MakeController<ParkourGC>("Parkour_3");
    gc->SetGameState(GameState::gameplay);
    gc->OnPlayerDeath();
    EXPECT_FALSE(gc->SoftRestartAllowed());
    gc->RestartLevel();
    EXPECT_EQ(gc->playerLifesCount, 3);
    for (int i = 0; i < 60 * 3; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(gc->resultScreenShown());
    EXPECT_TRUE(gc->SoftRestartAllowed());

    ParkourGC* left = MakeController<ParkourGC>("Parkour_3");
    left->SetGameState(GameState::gameplay);
    left->RestartLevelHard();
    left->ReachFinish();
    left->OnPlayerDeath();
    EXPECT_EQ(left->GetGameResult(), GameResult::none);
    EXPECT_FALSE(left->SoftRestartAllowed());
    EXPECT_EQ(prefs.GetInt("parkour_level_3", 0), 0) << "a finish under the cover pays nothing";
}

} // namespace
