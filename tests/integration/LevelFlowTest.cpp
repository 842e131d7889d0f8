// A Parkour level's way out of every ending, played headless on a real level through its own buttons:
// restarts and scene changes right after a finish or a death leave nothing of the old level in the
// new one, a soft restart waits for the result screen, and a scene that is not there keeps the game
// where it was instead of leaving a cover that never lifts.

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/player/StickmanPlayer.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/RetryHint.h"
#include "game/ui/SceneTransitionCanvas.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// A full charge of the run with the jump asked for early: the figure takes off at the zone.
constexpr const char* kRunAndJump = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"}, {"at": 0.77, "up": "ui:RunStartButton"},
  {"at": 1.0, "tap": "ui:JumpButton"}
]})";

constexpr float kFrame = 1.0f / 60.0f;

InputScript Script(const std::string& json) {
    std::string error;
    std::optional<InputScript> script = InputScript::Parse(json, "test", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

/// Plays `scene` headless for up to `seconds` with the moves of `script`; `watch` sees the scene after
/// every frame (and acts in it as a player would) and ends the run early by answering true.
HeadlessOutcome PlayLevel(const std::string& scene, double seconds, const char* script,
                          std::function<bool(eng::Engine&)> watch) {
    eng::Prefs prefs;
    HeadlessRun run;
    run.scene = scene;
    run.frames = int64_t(seconds * 60.0);
    run.script = Script(script);
    run.stop = [&](const eng::Engine& engine) { return watch(const_cast<eng::Engine&>(engine)); };
    return RunHeadless(std::move(run), prefs);
}

/// What a player sees of the scene's level, read every frame.
struct Scene {
    eng::Engine& engine;

    GameControllerBase* gc() const { return engine.FindComponent<GameControllerBase>(); }
    InGameCanvasController* hud() const {
        CanvasManager* hub = engine.FindComponent<CanvasManager>();
        return hub ? hub->inGameCanvasController.Get() : nullptr;
    }
    /// A result screen (win or lose) is on the screen, even fading in.
    bool resultShown() const {
        const GameResultCanvas* screen = engine.FindComponent<GameResultCanvas>();
        if (!screen) return false;
        for (const auto& group : {screen->parkourWinGroup, screen->parkourLoseGroup, screen->killerWinGroup,
                                  screen->killerLoseGroup})
            if (group && group->activeInHierarchy()) return true;
        return false;
    }
    /// The start control answers a tap and shows at full strength, with the display around it.
    bool startControlReady() const {
        const InGameCanvasController* display = hud();
        eng::SceneObject* run = eng::UiSystem::Of(engine).FindElement("RunStartButton");
        const eng::Graphic* face = run ? run->GetComponent<eng::Graphic>() : nullptr;
        return display && display->sceneObject().activeInHierarchy() && face &&
               face->EffectiveAlpha() > 0.99f;
    }
    /// Presses a button of the interface by name, as a tap on it would.
    bool Press(const std::string& name) const {
        eng::SceneObject* element = eng::UiSystem::Of(engine).FindElement(name);
        eng::Button* button = element ? element->GetComponent<eng::Button>() : nullptr;
        if (!button || !button->IsInteractable()) return false;
        button->Press();
        return true;
    }
};

enum class Ending { none, finish, death };
enum class Leave { hardRestart, softRestart, retryOnResultScreen, nextOnResultScreen };

struct FlowCase {
    const char* what;
    Ending ending;
    float pressAfter; // s of real time after the ending (or after take-off without one)
    Leave leave;
    const char* sceneAfter;
    int livesAfter;
};

const FlowCase kFlowCases[] = {
    {"hard restart just after the finish", Ending::finish, 0.1f, Leave::hardRestart, "Parkour_0", 3},
    {"hard restart in the second after a death", Ending::death, 0.2f, Leave::hardRestart, "Parkour_0", 3},
    // Refused until the lose screen is up; the player then retries from it.
    {"soft restart in the second after a death", Ending::death, 0.5f, Leave::softRestart, "Parkour_0", 3},
    {"retry on the lose screen", Ending::death, 0.0f, Leave::retryOnResultScreen, "Parkour_0", 3},
    {"next level from the win screen", Ending::finish, 0.0f, Leave::nextOnResultScreen, "Parkour_1", 3},
    {"soft restart in the air", Ending::none, 0.9f, Leave::softRestart, "Parkour_0", 2},
};

class LevelFlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(LevelFlowTest, NothingOfTheEndedLevelShowsAfterTheRestart) {
    const FlowCase& c = GetParam();
    enum class Phase { run, ended, waitingForScreen, left, done } phase = Phase::run;
    double phaseStart = 0.0, leftAt = 0.0;
    eng::Ref<GameControllerBase> oldController; // reads empty once the scene is replaced
    bool pressRefused = false, resultAfter = false, readyAfter = false;
    int livesAtPress = -1;
    std::string sceneAfter;

    const HeadlessOutcome outcome = PlayLevel("Parkour_0", 16.0, kRunAndJump, [&](eng::Engine& engine) {
        Scene scene{engine};
        const double now = engine.time().realtime();
        GameControllerBase* gc = scene.gc();
        if (!gc) return false;
        auto leave = [&] {
            oldController = gc;
            livesAtPress = gc->playerLifesCount;
            switch (c.leave) {
            case Leave::hardRestart:
                EXPECT_TRUE(scene.Press("MenuButton")) << c.what;
                EXPECT_TRUE(scene.Press("RestartHardButton")) << c.what;
                break;
            case Leave::softRestart:
                pressRefused = !scene.Press("RestartButton");
                break;
            case Leave::retryOnResultScreen:
                EXPECT_TRUE(scene.Press("ResultRestartButton")) << c.what;
                break;
            case Leave::nextOnResultScreen:
                EXPECT_TRUE(scene.Press("NextLevelButton")) << c.what;
                break;
            }
            leftAt = now;
            phase = Phase::left;
        };
        switch (phase) {
        case Phase::run:
            if (gc->GetGameState() != GameState::gameplay) return false;
            phaseStart = now;
            phase = Phase::ended;
            if (c.ending == Ending::finish) gc->ReachFinish();
            if (c.ending == Ending::death) gc->stickmanPlayer()->SetHealth(0.0f);
            return false;
        case Phase::ended:
            if (now - phaseStart < c.pressAfter - 1e-6) return false;
            if (c.leave == Leave::retryOnResultScreen || c.leave == Leave::nextOnResultScreen) {
                phase = Phase::waitingForScreen;
                return false;
            }
            leave();
            if (pressRefused && c.ending != Ending::none) {
                // Refused: the level is still the one that ended, its lives untouched; the lose screen
                // comes as it would have, and the retry on it starts the level afresh.
                EXPECT_EQ(gc->playerLifesCount, livesAtPress) << c.what;
                EXPECT_EQ(gc->GetGameResult(), GameResult::lose) << c.what;
                phase = Phase::waitingForScreen;
            }
            return false;
        case Phase::waitingForScreen:
            if (!gc->resultScreenShown() || !scene.resultShown()) return false;
            if (now - phaseStart < 3.0) return false; // the screen has faded in
            if (c.leave == Leave::softRestart) {
                EXPECT_TRUE(scene.Press("ResultRestartButton")) << c.what;
                oldController = gc;
                leftAt = now;
                phase = Phase::left;
            } else {
                leave();
            }
            return false;
        case Phase::left: {
            const bool reloaded = !oldController;
            const bool expectReload = c.ending != Ending::none || c.leave != Leave::softRestart;
            if (expectReload && !reloaded) {
                EXPECT_LT(now - leftAt, 3.0) << c.what << ": the scene was not left";
                return now - leftAt >= 3.0;
            }
            // From here on the level is the new one (or the one restarted in place): for three
            // seconds nothing of the old one may show, and its start control must be there.
            resultAfter = resultAfter || scene.resultShown();
            if (now - leftAt > 4.0) {
                readyAfter = scene.startControlReady();
                sceneAfter = engine.activeSceneName();
                EXPECT_EQ(gc->playerLifesCount, c.livesAfter) << c.what;
                EXPECT_EQ(gc->GetGameResult(), GameResult::none) << c.what;
                EXPECT_EQ(gc->GetGameState(), GameState::before_start) << c.what;
                phase = Phase::done;
                return true;
            }
            return false;
        }
        case Phase::done:
            return true;
        }
        return false;
    });
    EXPECT_EQ(outcome.status, 0) << outcome.error;
    ASSERT_EQ(phase, Phase::done) << c.what << "\n" << outcome.report.dump(1);
    EXPECT_EQ(pressRefused, c.leave == Leave::softRestart && c.ending != Ending::none) << c.what;
    EXPECT_FALSE(resultAfter) << c.what << ": a result screen showed over the restarted level";
    EXPECT_TRUE(readyAfter) << c.what << ": the restarted level's start control is hidden";
    EXPECT_EQ(sceneAfter, c.sceneAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelFlowTest, ::testing::ValuesIn(kFlowCases), [](const auto& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// A weak run and an early jump: the figure lands short on the runway and lies still. Two seconds
// later the restart button pulses and the line says how to try again; the restart then takes the hint
// away and costs a life as any restart does.
TEST(LevelFlow, AFailedAttemptAtRestSaysToTryAgain) {
    constexpr const char* kShortJump = R"({"events": [
      {"at": 0.5, "down": "ui:RunStartButton"}, {"at": 0.56, "up": "ui:RunStartButton"},
      {"at": 1.0, "tap": "ui:JumpButton"}
    ]})";
    double restingSince = -1.0, hintAt = -1.0;
    float biggestPulse = 1.0f;
    bool restarted = false, hintAfterRestart = true;
    int livesAfter = 0;
    const HeadlessOutcome outcome = PlayLevel("Parkour_0", 14.0, kShortJump, [&](eng::Engine& engine) {
        Scene scene{engine};
        GameControllerBase* gc = scene.gc();
        const RetryHint* hint = engine.FindComponent<RetryHint>();
        if (!gc || !hint) return false;
        const double now = engine.time().time();
        eng::SceneObject* line = hint->hintRoot.Get();
        eng::SceneObject* button = hint->restartButton.Get();
        if (restarted) {
            hintAfterRestart = line->activeInHierarchy() || button->transform().localScale().x != 1.0f;
            livesAfter = gc->playerLifesCount;
            return true;
        }
        if (gc->GetGameState() != GameState::gameplay) return false;
        const eng::Transform* chest = gc->stickmanPlayer()->GetRagdollLimb("spine0");
        const float speed = chest->sceneObject().GetComponent<eng::RigidBody>()->velocity().Length();
        if (speed >= hint->restSpeed)
            restingSince = -1.0;
        else if (restingSince < 0.0)
            restingSince = now;
        if (hintAt < 0.0 && line->activeInHierarchy()) hintAt = now;
        if (hintAt < 0.0) return false;
        biggestPulse = std::max(biggestPulse, button->transform().localScale().x);
        if (now - hintAt > 1.0) restarted = scene.Press("RestartButton");
        return false;
    });
    EXPECT_EQ(outcome.status, 0) << outcome.error;
    ASSERT_GE(hintAt, 0.0) << "no hint came\n" << outcome.report.dump(1);
    EXPECT_GE(hintAt - restingSince, 2.0 - 0.05) << "the hint came before the figure had rested for 2 s";
    EXPECT_GT(biggestPulse, 1.05f) << "the restart button did not pulse";
    EXPECT_TRUE(restarted);
    EXPECT_FALSE(hintAfterRestart);
    EXPECT_EQ(livesAfter, 2);
    EXPECT_EQ(outcome.report["gameResult"], "none"); // the figure never came near the finish
}

/// The highest Parkour level of the game below the twentieth, when the one after it is not there yet:
/// the level whose "next" leads nowhere. Empty once every level is part of the game (the twentieth
/// shows no next-level button).
std::string LastLevelBeforeAGap() {
    for (int id = 0; id < 19; ++id)
        if (eng::Assets::FindScene("Parkour_" + std::to_string(id)) &&
            !eng::Assets::FindScene("Parkour_" + std::to_string(id + 1)))
            return "Parkour_" + std::to_string(id);
    return {};
}

bool Logged(const nlohmann::ordered_json& report, const std::string& text) {
    for (const auto& line : report["log"])
        if (line.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// The win screen's NEXT on the last level there is, and the menu before the menu scene exists: the
// game stays in the level with the result screen up and the screen uncovered, and the error names the
// scene that is missing. Until the menu exists no button leads to it.
TEST(LevelFlow, AMissingSceneKeepsTheGameWhereItWas) {
    struct Case {
        std::string level;
        std::string missing;
        std::function<void(Scene&)> press;
    };
    std::vector<Case> cases;
    if (const std::string last = LastLevelBeforeAGap(); !last.empty())
        cases.push_back({last, GameControllerBase::NextSceneName(last),
                         [](Scene& scene) { EXPECT_TRUE(scene.Press("NextLevelButton")); }});
    if (!eng::Assets::FindScene(GameControllerBase::kMenuScene))
        cases.push_back({"Parkour_0", GameControllerBase::kMenuScene, [](Scene& scene) {
                             // No menu button shows on the result screen or in the in-game menu; what they
                             // would call leads nowhere either.
                             EXPECT_EQ(eng::UiSystem::Of(scene.engine).FindElement("ResultMenuButton"),
                                       nullptr);
                             EXPECT_EQ(eng::UiSystem::Of(scene.engine).FindElement("HomeButton"), nullptr);
                             scene.hud()->GotoMainMenu();
                         }});
    // With every level and the menu in the game, the level after the last one still leads nowhere: the
    // scene change a "Next" of a build with a level missing would ask for.
    const std::string afterTheLast = GameControllerBase::NextSceneName("Parkour_19");
    cases.push_back({"Parkour_0", afterTheLast, [afterTheLast](Scene& scene) {
                         EXPECT_FALSE(SceneTransitionCanvas::LoadScene(afterTheLast));
                     }});
    for (const Case& c : cases) {
        bool pressed = false, stayed = false;
        const HeadlessOutcome outcome = PlayLevel(c.level, 12.0, kRunAndJump, [&](eng::Engine& engine) {
            Scene scene{engine};
            GameControllerBase* gc = scene.gc();
            if (!gc || pressed) return pressed;
            if (gc->GetGameState() == GameState::gameplay) gc->ReachFinish();
            if (!gc->resultScreenShown()) return false;
            c.press(scene);
            pressed = true;
            const SceneTransitionCanvas* cover = SceneTransitionCanvas::_instance.Get();
            stayed = !gc->leavingScene() && scene.resultShown() && (!cover || !cover->transitionEnabled);
            return false; // the next frame ends the run on the missing scene
        });
        EXPECT_TRUE(pressed) << c.level;
        EXPECT_TRUE(stayed) << c.level << ": the level did not stay as it was";
        EXPECT_EQ(outcome.status, 1) << c.level;
        EXPECT_NE(outcome.error.find("'" + c.missing + "' was not found"), std::string::npos)
            << outcome.error;
        EXPECT_EQ(outcome.report["scene"], c.level);
        EXPECT_EQ(outcome.report["gameResult"], "win");
        EXPECT_TRUE(Logged(outcome.report,
                           "Scene '" + c.missing + "' not found; the scene '" + c.level + "' stays"))
            << outcome.report["log"].dump(1);
    }
}

} // namespace
