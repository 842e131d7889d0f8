// The camera of every Parkour level keeps the action in view: the level's kept winning run (the
// level checker's tests prove it still wins) is played again on screens from 4:3 to 21:9; in the last second before the finish is
// touched the finish stands on the screen clear of the bottom controls and the top bar, the figure is
// never under the top bar or the controls, and no camera move makes the figure too small to read.

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/level/Finish.h"
#include "game/player/StickmanPlayer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

/// Every Parkour level of the game, by scene name.
std::vector<std::string> ParkourScenes() {
    std::vector<std::string> names;
    for (const std::string& name : eng::Assets::SceneNames())
        if (name.starts_with("Parkour_")) names.push_back(name);
    return names;
}

// The display's controls at the bottom and its bar at the top, by element name.
const char* const kBottomControls[] = {"RotateLeftButton", "RotateRightButton", "StuntButton0",
                                       "StuntButton1",     "StuntButton2",      "StuntButton3"};
const char* const kTopBar[] = {"LevelInfo", "ParkourInfoBar", "Healthbar",
                               "Money",     "RestartButton",  "MenuButton"};

constexpr float kFigureHeight = 1.8f;  // m, a standing figure
constexpr float kReadableShare = 0.1f; // of the screen's height, the least a figure may take
constexpr int kApproachFrames = 60;    // the last second of the flight, at 60 frames a second

struct Screen {
    int width, height;
};

class LevelCameraTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelCameraTest, TheFinishAndTheFigureStayClearOfTheControls) {
    const std::string scene = GetParam();
    const std::filesystem::path kept = std::filesystem::path(FLIPFALL_TEST_FIXTURES) / "wins" / (scene + ".json");
    std::ifstream keptIn(kept);
    ASSERT_TRUE(keptIn) << scene << ": no winning run kept to watch";
    const std::string keptText((std::istreambuf_iterator<char>(keptIn)), std::istreambuf_iterator<char>());

    for (const Screen screen : {Screen{1440, 1080}, Screen{1920, 1080}, Screen{2520, 1080}}) {
        const std::string where =
            scene + " at " + std::to_string(screen.width) + "x" + std::to_string(screen.height);
        std::vector<bool> finishClear; // per frame of the flight
        int figureCovered = 0;
        float widestView = 0.0f; // m, the camera's largest half height
        eng::Prefs prefs;
        HeadlessRun run;
        run.scene = scene;
        run.frames = 60 * 60; // the run stops once the result is in
        run.screenWidth = screen.width;
        run.screenHeight = screen.height;
        std::string error;
        run.script = InputScript::Parse(keptText, kept.string(), error);
        ASSERT_TRUE(run.script) << error;
        run.stop = [&](const eng::Engine& constEngine) {
            eng::Engine& engine = const_cast<eng::Engine&>(constEngine);
            GameControllerBase* gc = engine.FindComponent<GameControllerBase>();
            const eng::Camera* camera = engine.FindComponent<eng::Camera>();
            const Finish* finish = engine.FindComponent<Finish>();
            if (!gc || !camera || !finish) return false;
            widestView = std::max(widestView, camera->orthographicSize);
            if (gc->GetGameState() != GameState::gameplay)
                return gc->GetGameState() == GameState::after_gameplay;
            const eng::UiSystem& ui = eng::UiSystem::Of(engine);
            auto covered = [&](eng::Vec2 p) {
                if (p.x < 0.0f || p.y < 0.0f || p.x >= float(screen.width) || p.y >= float(screen.height))
                    return true;
                for (const auto* names : {&kBottomControls, &kTopBar})
                    for (const char* name : *names)
                        if (eng::SceneObject* element = ui.FindElement(name))
                            if (eng::UIRect::Of(*element).ScreenBounds().Contains(p)) return true;
                return false;
            };
            // The middle of the finish pad, a hand's width above its top.
            finishClear.push_back(!covered(
                camera->WorldToScreenPoint(finish->transform().position().xy() + eng::Vec2{0, 0.1f})));
            const eng::Transform* head = gc->stickmanPlayer()->GetRagdollLimb("head");
            figureCovered += covered(camera->WorldToScreenPoint(head->position().xy()));
            return false;
        };
        const HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);
        ASSERT_EQ(outcome.report["gameResult"], "win") << where;
        ASSERT_GE(finishClear.size(), size_t(kApproachFrames)) << where;
        int hidden = 0;
        for (size_t i = finishClear.size() - kApproachFrames; i < finishClear.size(); ++i)
            hidden += !finishClear[i];
        EXPECT_EQ(hidden, 0) << where
                             << ": frames of the last second with the finish off screen or under a control";
        EXPECT_EQ(figureCovered, 0) << where
                                    << ": frames of the flight with the figure's head off screen or covered";
        EXPECT_GE(kFigureHeight / (2.0f * widestView), kReadableShare)
            << where << ": the widest view, " << widestView << " m, shrinks the figure";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCameraTest, ::testing::ValuesIn(ParkourScenes()),
                         [](const auto& info) { return info.param; });

} // namespace
