// The Killer controller in a real level scene with three real enemies: the count on the display, the
// win at the last death, the payout, the rewarded skip, soft restarts and the loss.

#include "game/core/KillerGC.h"

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/GameLayers.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/GameInfoBar.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "tests/game/core/ControllerFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Fixed frame length of a sixtieth of a second, so a number of seconds always means the same
// number of frames.
constexpr float kDt = 1.0f / 60.0f;

/// The fixture scene "Killer_7": a run-up, three unarmed enemies on the landing and the level's
/// display. Scene loads the controller asks for afterwards are recorded, not performed.
class KillerGCTest : public ::testing::Test {
protected:
    // The store is made current before a scene loads, because the controller reads its level and
    // money state through it. Event handlers live outside the fixture, so leftovers from an
    // earlier test are dropped here, and the fixed seed makes random choices repeat from run to
    // run.
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        eng::Random::Global().Seed(3);
        GameEvents::UnregisterAllEvents();
        GameLayers::Register();
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
    }
    // The current store is a pointer to this fixture's member, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
    // The real loader has to be in place for the fixture scene itself; only then is it swapped for
    // one that notes the name. The 18 frames at the end let the scene's objects start before a
    // test looks at them.
    void Load(const std::string& scene = FLIPFALL_TEST_FIXTURES "/scenes/Killer_7.json") {
        eng::InstallSceneLoader(engine);
        ASSERT_TRUE(engine.LoadSceneNow(scene));
        // Returning true and setting the active name makes the request look like a successful
        // load, while the old scene and the controller under test stay alive for the checks.
        engine.SetSceneLoader([this](eng::Engine& e, const std::string& name) {
            loads.push_back(name);
            e.SetActiveSceneName(name);
            return true;
        });
        gc = engine.FindComponent<KillerGC>();
        ASSERT_NE(gc, nullptr);
        Run(0.3);
    }
    // Adding 0.5 rounds to the nearest frame, since a product such as 0.3 * 60 may land just below
    // a whole number and lose a frame when cut to int. Run(0.1) gives 6 frames.
    void Run(double seconds) {
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i)
            engine.RunFrame(kDt);
    }
    std::string Shown() const {
        const InGameCanvasController* display = CanvasManager::instance->inGameCanvasController.Get();
        return display->enemiesCountText->text;
    }
    // The lookup is not checked, so the name must be one of the enemies present in the loaded
    // scene.
    StickmanEnemy& Enemy(const std::string& name) const {
        return *engine.FindObject(name)->GetComponent<StickmanEnemy>();
    }
    // With no stored balance this reads the default, so a test can compare against kDefaultMoney
    // plus what was paid.
    int Money() const { return prefs.GetInt(GameData::kMoneyKey, GameData::kDefaultMoney); }
    // The tests rely on three values: 0 when nothing is stored, 1 for a level that has been opened
    // and 2 for one that is completed.
    int LevelKey(int id) const { return prefs.GetInt("killer_level_" + std::to_string(id), 0); }
    bool ResultShown(const char* group) const {
        const eng::SceneObject* screen = engine.FindObject(group, true);
        return screen && screen->activeInHierarchy();
    }

    // Declared before the engine, so it is destroyed after it and outlasts everything in the
    // scene.
    eng::Prefs prefs;
    eng::Engine engine;
    KillerGC* gc = nullptr;
    std::vector<std::string> loads;
};

// The rows run in order against one controller, so each expects the state left by all the rows
// before it. Moving or removing a row changes what the later ones should show.
TEST_F(KillerGCTest, TheLastOfTheStartingEnemiesWinsOnceAndNothingElseMovesTheCount) {
    Load();
    ASSERT_EQ(gc->startEnemiesCount, 3);
    StickmanEnemy& a = Enemy("EnemyA");
    StickmanEnemy& b = Enemy("EnemyB");
    StickmanEnemy& c = Enemy("EnemyC");
    const eng::SceneObject* source = eng::Resources::Load("Enemies/UnarmedEnemy");
    // Created after Load has run its frames, so this enemy is in the scene but not in the starting
    // count of three.
    StickmanEnemy& stranger = *engine.Instantiate(*source, eng::Vec3{40.0f, 0.95f, 0.0f}, eng::Rotation{})
                                   ->GetComponent<StickmanEnemy>();
    const int reward = gc->levelData.firstReward;
    // A zero reward would let the payment checks below pass without any payment.
    ASSERT_GT(reward, 0);
    // Draining health makes the controller learn of the death through the enemy itself, whereas
    // the rows calling OnEnemyDeath report one directly. The enemy is captured by reference
    // because it belongs to the scene.
    auto kill = [](StickmanEnemy& e) { return [&e] { e.SetHealth(0.0f); }; };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string shown;
        GameResult result;
        int paid; // coins above the starting balance
    } steps[] = {
        {"at the start", [] {}, "3/3", GameResult::none, 0},
        {"the first death", kill(a), "2/3", GameResult::none, 0},
        {"the same enemy told again", [&] { gc->OnEnemyDeath(&a); }, "2/3", GameResult::none, 0},
        {"an enemy that was not there at the start", kill(stranger), "2/3", GameResult::none, 0},
        {"a soft restart", [&] { gc->RestartLevel(); }, "2/3", GameResult::none, 0},
        {"the second death", kill(b), "1/3", GameResult::none, 0},
        {"the third death", kill(c), "0/3", GameResult::win, reward},
        {"the player dying after the win", [&] { gc->stickmanPlayer()->SetHealth(0.0f); }, "0/3",
         GameResult::win, reward},
        {"a death told after the win", [&] { gc->OnEnemyDeath(&b); }, "0/3", GameResult::win, reward},
    };
    // The paid column is a running total, not a payment per row: the rows after the win repeat the
    // same reward, which proves that it is not paid again.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Run(0.1);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(gc->GetGameResult(), s.result);
        EXPECT_EQ(Money(), GameData::kDefaultMoney + s.paid);
    }
    EXPECT_EQ(a.stickmanEnemyState, StickmanEnemyState::dead) << "the restart left the dead dead";
    // The table's single soft restart is the only thing that costs a life; the player's death
    // after the win takes none.
    EXPECT_EQ(gc->playerLifesCount, 2);
    EXPECT_EQ(LevelKey(7), 2);
    EXPECT_EQ(LevelKey(8), 1);
    EXPECT_EQ(gc->levelReward, reward);
    // Three rows have already run 0.1 s each since the win, so the screen is checked about 2.8 s
    // after it.
    Run(2.5);
    EXPECT_TRUE(ResultShown("KillerWinGroup")) << "the win screen two seconds on";
    EXPECT_TRUE(loads.empty());
}

TEST_F(KillerGCTest, ItCountsTheLevelAndItsEnemiesAndRecordsThemInTheReport) {
    Load();
    const InGameCanvasController* display = CanvasManager::instance->inGameCanvasController.Get();
    // The display counts levels from one while ids start at zero, so level 7 reads as 8.
    EXPECT_EQ(display->gameInfoBar->sceneObject().GetComponentInChildren<eng::Text>()->text, "Killer Mode 8");
    EXPECT_EQ(gc->GetGameType(), GameType::killer);
    EXPECT_FALSE(gc->CurrentLevelIsLast());
    nlohmann::ordered_json report;
    // No frame runs between this death and the report, so the count has to fall during the
    // SetHealth call.
    Enemy("EnemyB").SetHealth(0.0f);
    gc->WriteReport(report);
    EXPECT_EQ(report["enemies"]["alive"], 2);
    EXPECT_EQ(report["enemies"]["start"], 3);
}

TEST_F(KillerGCTest, APlayerDeathLosesAndShowsTheLoseScreenWithoutPaying) {
    Load();
    gc->SetGameState(GameState::gameplay);
    gc->stickmanPlayer()->SetHealth(0.0f);
    EXPECT_EQ(gc->GetGameResult(), GameResult::lose);
    EXPECT_EQ(gc->GetGameState(), GameState::after_gameplay);
    Enemy("EnemyA").SetHealth(0.0f);
    EXPECT_EQ(Shown(), "3/3") << "deaths after the loss count for nothing";
    Run(2.6);
    EXPECT_TRUE(ResultShown("KillerLoseGroup"));
    EXPECT_EQ(Money(), GameData::kDefaultMoney);
}

class KillerSkipTest : public ControllerFixture {};

// Each row gets a new controller and an empty store. Level 29 stands for the end of the list,
// where the paid skip asks for the same scene again.
TEST_F(KillerSkipTest, ACompletedSkipPaysTheFirstRewardOnceAndMovesOnOrOnTheLastLevelReloads) {
    struct Case {
        const char* scene;
        RewardedResult result;
        bool paid;
        const char* loaded; // "" for none
    } cases[] = {
        {"Killer_7", RewardedResult::closed, false, ""},
        {"Killer_7", RewardedResult::failed, false, ""},
        {"Killer_7", RewardedResult::complete, true, "Killer_8"},
        {"Killer_29", RewardedResult::complete, true, "Killer_29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + eng::EnumName(c.result));
        prefs.DeleteAll();
        loads.clear();
        KillerGC* gc = MakeController<KillerGC>(c.scene);
        const eng::Ref<KillerGC> alive = gc; // a scene load takes the controller with the old scene
        gc->OnSkipLevelResult(c.result);
        // Copied before the frames below run, because the scene load they lead to can destroy the
        // controller.
        const LevelData level = gc->levelData;
        EXPECT_EQ(prefs.GetInt(GameData::kMoneyKey, GameData::kDefaultMoney),
                  GameData::kDefaultMoney + (c.paid ? level.firstReward : 0));
        EXPECT_EQ(prefs.GetInt("killer_level_" + std::to_string(level.id), 0), c.paid ? 2 : 0);
        for (int i = 0; i < 60; ++i)
            engine.RunFrame(kDt); // the transition's half second
        // An empty name becomes an empty list, so the unpaid rows also prove that no scene was
        // requested.
        EXPECT_EQ(loads, c.loaded[0] ? std::vector<std::string>{c.loaded} : std::vector<std::string>{});
        // After an unpaid result nothing was loaded and the controller is still there; it is
        // removed so that the next row does not start with two.
        if (KillerGC* left = alive.Get()) engine.Destroy(left->sceneObject());
    }
}

} // namespace
