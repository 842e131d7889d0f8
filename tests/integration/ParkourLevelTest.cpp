// A Parkour level played through its own controls, headless and in this process: the pay for a first
// and a later win, the take-off at the end of the run zone without a jump, a fatal fall and its lose
// screen, and the soft restarts that spend the lives.

#include <gtest/gtest.h>

#include "app/HeadlessRun.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/animation/Animator.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "game/effects/FloatingInGameNotification.h"
#include "game/player/StickmanPlayer.h"

#include <string>

namespace {

/// A short full charge of the run, then nothing: the run zone launches the figure by itself.
constexpr const char* kFullCharge = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"},
  {"at": 0.77, "up": "ui:RunStartButton"}
]})";

InputScript Script(const std::string& json) {
    std::string error;
    std::optional<InputScript> script = InputScript::Parse(json, "test", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

HeadlessOutcome Play(const std::string& scene, const std::string& input, int frames, eng::Prefs& prefs,
                     std::function<bool(const eng::Engine&)> stop = {}) {
    HeadlessRun run;
    run.scene = scene;
    run.frames = frames;
    run.script = Script(input);
    run.stop = std::move(stop);
    HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);
    EXPECT_EQ(outcome.status, 0) << outcome.error << "\n" << outcome.report.dump(1);
    return outcome;
}

bool Has(const nlohmann::ordered_json& events, const std::string& name) {
    for (const auto& e : events)
        if (e["event"] == name) return true;
    return false;
}

TEST(ParkourLevel, AWinPaysTheFirstRewardThenTheLaterOneWithoutAJumpPressed) {
    eng::Prefs prefs;
    const auto first = Play("Parkour_0", kFullCharge, 1200, prefs).report;
    EXPECT_EQ(first["gameResult"], "win");
    EXPECT_TRUE(Has(first["events"], "on_start_gameplay")) << "the zone launched the figure by itself";
    const int firstReward = first["levelReward"];
    EXPECT_GT(firstReward, 0);
    EXPECT_EQ(first["money"], GameData::kDefaultMoney + firstReward);
    EXPECT_EQ(first["prefs"]["parkour_level_0"], 2);
    EXPECT_EQ(first["prefs"]["parkour_level_1"], 1);

    const auto again = Play("Parkour_0", kFullCharge, 1200, prefs).report;
    EXPECT_EQ(again["gameResult"], "win");
    const int laterReward = again["levelReward"];
    EXPECT_LT(laterReward, firstReward);
    EXPECT_EQ(again["money"], GameData::kDefaultMoney + firstReward + laterReward);
}

TEST(ParkourLevel, AFatalFallLosesAndShowsTheLoseScreen) {
    // The runway ends at a chasm two hundred metres deep; a low jump at the steepest angle goes into it.
    constexpr const char* kIntoTheChasm = R"({"events": [
      {"at": 0.5, "down": "ui:RunStartButton"},
      {"at": 0.56, "up": "ui:RunStartButton"},
      {"at": 3.0, "down": "ui:JumpRightButton"}
    ]})";
    eng::Prefs prefs;
    float loseScreenAlpha = 0.0f;
    const auto report = Play(FLIPFALL_TEST_FIXTURES "/scenes/Parkour_17.json", kIntoTheChasm, 1500, prefs,
                             [&](const eng::Engine& engine) {
                                 for (const eng::Graphic* g : engine.FindComponents<eng::Graphic>())
                                     if (g->sceneObject().name() == "Panel" && g->sceneObject().activeInHierarchy() &&
                                         g->sceneObject().parentObject()->name() == "ParkourLoseGroup")
                                         loseScreenAlpha = std::max(loseScreenAlpha, g->alpha);
                                 return false;
                             })
                            .report;
    EXPECT_EQ(report["gameResult"], "lose");
    EXPECT_EQ(report["player"]["state"], "dead");
    EXPECT_EQ(report["money"], GameData::kDefaultMoney);
    EXPECT_GT(loseScreenAlpha, 0.99f) << "the lose screen did not come up";
}

TEST(ParkourLevel, TwoSoftRestartsKeepTheLevelAndTheThirdReloadsIt) {
    // Three short runs with the jump asked for early (it goes at the zone), each restarted from the
    // display once the figure is in the air.
    std::string events;
    for (int i = 0; i < 3; ++i) {
        const double t = 0.5 + 6.0 * i;
        auto at = [&](double dt, const char* action, const char* control) {
            events += R"({"at": )" + std::to_string(t + dt) + R"(, ")" + action + R"(": "ui:)" + control + R"("},)";
        };
        at(0.0, "down", "RunStartButton");
        at(0.06, "up", "RunStartButton");
        at(1.0, "tap", "JumpButton");
        at(5.5, "tap", "RestartButton");
    }
    events.pop_back();
    eng::Prefs prefs;
    std::vector<int> livesSeen;
    std::vector<std::string> scenes;
    const auto report = Play("Parkour_0", "{\"events\": [" + events + "]}", 60 * 20, prefs,
                             [&](const eng::Engine& engine) {
                                 const auto* gc = engine.FindComponent<GameControllerBase>();
                                 if (gc && (livesSeen.empty() || livesSeen.back() != gc->playerLifesCount))
                                     livesSeen.push_back(gc->playerLifesCount);
                                 return false;
                             })
                            .report;
    // Two lives spent in the scene; the third restart spends the last one (0 while the transition
    // covers the screen) and the level loads anew with all three.
    EXPECT_EQ(livesSeen, (std::vector<int>{3, 2, 1, 0, 3}));
    EXPECT_EQ(report["lives"], (nlohmann::ordered_json{3, 3}));
    EXPECT_EQ(report["gameState"], "before_start");
}

// The first stunt button pressed while the figure flies starts the stunt of loadout cell 0: the twin
// plays it, its name floats over the figure and the report lists it. Pressed while the figure lies on
// the runway after a short jump, it starts nothing.
TEST(ParkourLevel, AStuntButtonStartsItsStuntInTheAirAndNothingOnTheGround) {
    struct Case {
        const char* what;
        double runRelease; // s: a long charge flies to the finish, a short one lands on the runway
        double tap;        // s
        bool starts;
    };
    const Case cases[] = {{"in the air", 0.77, 4.3, true}, {"lying on the runway", 0.56, 7.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = R"({"events": [{"at": 0.5, "down": "ui:RunStartButton"},
            {"at": )" + std::to_string(c.runRelease) + R"(, "up": "ui:RunStartButton"},
            {"at": 1.0, "tap": "ui:JumpButton"},
            {"at": )" + std::to_string(c.tap) + R"(, "tap": "ui:StuntButton0"}]})";
        eng::Prefs prefs;
        bool played = false, named = false, groundedAtTap = false;
        int frame = 0;
        const auto report =
            Play("Parkour_0", input, 600, prefs, [&](const eng::Engine& engine) {
                const auto* player = engine.FindComponent<StickmanPlayer>();
                const auto* twin = player ? player->physicsAnimationController->animationController.Get() : nullptr;
                if (!twin) return false;
                played = played || twin->animator->GetCurrentStateInfo(0).IsName("stunt_flip_0") ||
                         twin->animator->GetNextStateInfo(0).IsName("stunt_flip_0");
                for (const eng::TextRenderer* label : engine.FindComponents<eng::TextRenderer>())
                    named = named || (label->text == "Flip" && label->color.a > 0.5f);
                if (++frame == int(c.tap * 60.0))
                    groundedAtTap = player->physicsAnimationController->physicsController->GetGroundedLimbsCount() > 0;
                return false;
            }).report;
        EXPECT_EQ(prefs.GetString("cell_0"), "stunt_flip_0");
        EXPECT_EQ(groundedAtTap, !c.starts);
        EXPECT_EQ(report["player"]["stunts"],
                  c.starts ? nlohmann::ordered_json{"stunt_flip_0"} : nlohmann::ordered_json::array());
        EXPECT_EQ(played, c.starts);
        EXPECT_EQ(named, c.starts);
    }
}

} // namespace
