// A Parkour level played through its own controls, headless and in this process: the pay for a first
// and a later win, the take-off at the end of the run zone without a jump, a fatal fall and its lose
// screen, and the soft restarts that spend the lives.

#include <gtest/gtest.h>

#include "app/HeadlessRun.h"
#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "game/core/RunZoneTrigger.h"
#include "game/effects/FloatingInGameNotification.h"
#include "game/level/RunZoneMarking.h"
#include "game/player/StickmanPlayer.h"

#include <cmath>
#include <functional>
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

/// What one run of Parkour_0 shows of its take-off zone, read every frame.
struct ZoneWatch {
    double enteredAt = -1.0, leftAt = -1.0; // s of real time: the first foot entered, the jump went
    double holdFrom = 0.0, holdTo = 0.0;    // s of real time of a held aim button, to read the arrow
    float angleAtHold = 0.0f, angleAfterHold = 0.0f; // degrees
    bool runButtonHiddenInTheRun = false;
    bool markingSpansTheZone = false;

    bool operator()(const eng::Engine& engine) {
        const RunZoneTrigger* zone = engine.FindComponent<RunZoneTrigger>();
        if (!zone) return false;
        const double now = engine.time().realtime();
        using S = RunZoneTrigger::RunZoneState;
        if (zone->state == S::motion_started)
            runButtonHiddenInTheRun =
                !const_cast<eng::Engine&>(engine).GetSystem<eng::UiSystem>()->FindElement("RunStartButton");
        if (enteredAt < 0.0 && zone->state == S::zone_entered) {
            enteredAt = now;
            const RunZoneMarking* marking = engine.FindComponent<RunZoneMarking>();
            const eng::SpriteRenderer* band = marking ? marking->band.Get() : nullptr;
            if (band) {
                const float left = band->transform().position().x - band->size.x * 0.5f;
                const float right = band->transform().position().x + band->size.x * 0.5f;
                markingSpansTheZone = band->enabled() && std::abs(left - zone->zoneStart->position().x) < 1e-3f &&
                                      std::abs(right - zone->zoneEnd->position().x) < 1e-3f;
            }
        }
        if (holdTo > 0.0 && now <= holdFrom) angleAtHold = zone->currentDirectionAngle;
        if (holdTo > 0.0 && now <= holdTo + 0.05) angleAfterHold = zone->currentDirectionAngle;
        if (enteredAt >= 0.0 && leftAt < 0.0 && zone->state == S::zone_left) leftAt = now;
        return leftAt >= 0.0 && now > holdTo + 0.1;
    }
};

std::string ChargeFor(int frames) {
    return R"({"at": 0.5, "down": "ui:RunStartButton"}, {"at": )" + std::to_string(0.5 + frames / 60.0) +
           R"(, "up": "ui:RunStartButton"})";
}

// The zone lasts long enough to aim and short enough to stay a moment: from a half charge to a full
// one the slow motion holds the figure for 1.5 to 3 s of real time. The zone is painted on the runway
// where it lies, and the run button has gone once the run started.
TEST(ParkourLevel, TheTakeoffZoneHoldsTheRunForAMomentAndIsMarkedOnTheRunway) {
    for (const int chargeFrames : {7, 10, 16}) { // charges of about 0.5, 0.8 and 1
        eng::Prefs prefs;
        ZoneWatch watch;
        Play("Parkour_0", "{\"events\": [" + ChargeFor(chargeFrames) + "]}", 60 * 15, prefs, std::ref(watch));
        ASSERT_GE(watch.enteredAt, 0.0) << chargeFrames;
        ASSERT_GE(watch.leftAt, 0.0) << chargeFrames;
        EXPECT_GE(watch.leftAt - watch.enteredAt, 1.5) << chargeFrames;
        EXPECT_LE(watch.leftAt - watch.enteredAt, 3.0) << chargeFrames;
        EXPECT_TRUE(watch.markingSpansTheZone);
        EXPECT_TRUE(watch.runButtonHiddenInTheRun);
    }
}

// Held for one real second in the zone's slow motion, the left aim button raises the arrow by about
// 40 degrees: enough to aim in the moment the zone lasts, not so much that it cannot be stopped.
TEST(ParkourLevel, OneSecondOfAimInTheZoneTurnsTheArrowByAboutFortyDegrees) {
    eng::Prefs prefs;
    ZoneWatch first;
    Play("Parkour_0", "{\"events\": [" + ChargeFor(10) + "]}", 60 * 15, prefs, std::ref(first));
    ASSERT_GE(first.enteredAt, 0.0);
    // Past the slow motion's 0.2 s fade-in, so that the second is all in the zone's slow time.
    ZoneWatch aimed;
    aimed.holdFrom = first.enteredAt + 0.3;
    aimed.holdTo = aimed.holdFrom + 1.0;
    const std::string events = ChargeFor(10) + R"(, {"at": )" + std::to_string(aimed.holdFrom) +
                               R"(, "down": "ui:JumpLeftButton"}, {"at": )" + std::to_string(aimed.holdTo) +
                               R"(, "up": "ui:JumpLeftButton"})";
    Play("Parkour_0", "{\"events\": [" + events + "]}", 60 * 15, prefs, std::ref(aimed));
    EXPECT_DOUBLE_EQ(aimed.enteredAt, first.enteredAt) << "the same run reaches the zone at the same moment";
    const float turned = aimed.angleAfterHold - aimed.angleAtHold;
    EXPECT_GE(turned, 30.0f) << aimed.angleAtHold << " to " << aimed.angleAfterHold;
    EXPECT_LE(turned, 50.0f) << aimed.angleAtHold << " to " << aimed.angleAfterHold;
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
