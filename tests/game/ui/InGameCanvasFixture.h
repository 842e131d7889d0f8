#pragma once

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

#include <gtest/gtest.h>
#include <string>

namespace hudtest {

/// A controller that counts the scene changes the display asks for.
class RecordingGC : public GameControllerBase {
    FLIPFALL_COMPONENT(RecordingGC, GameControllerBase)
public:
    int restarts = 0;
    int hardRestarts = 0;
    int nextLevels = 0;
    int skips = 0;
    int menus = 0;

    void RestartLevel() override { ++restarts; }
    void RestartLevelHard() override { ++hardRestarts; }
    void NextLevel() override { ++nextLevels; }
    void SkipLevel() override { ++skips; }
    void GotoMainMenu() override { ++menus; }
};

/// A headless 1920x1080 level with an in-memory store, a controller of the given game type and the
/// level's canvases made from their template ("UI/CanvasManager", holding "UI/InGameCanvas").
class InGameCanvasFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        GameEvents::UnregisterAllEvents();
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }

    /// The controller first (the canvases read its game type when they start), then the canvases.
    void MakeLevel(GameType type = GameType::parkour) {
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("Controller");
        gc = o.AddComponent<RecordingGC>();
        gc->gameType = type;
        engine.FinishConstruction(o);
        eng::SceneObject* source = eng::Resources::Load("UI/CanvasManager");
        ASSERT_NE(source, nullptr) << eng::Log::Lines().size();
        eng::SceneObject* copy = engine.Instantiate(*source);
        ASSERT_NE(copy, nullptr);
        hub = copy->GetComponent<CanvasManager>();
        ASSERT_NE(hub, nullptr);
        hud = hub->inGameCanvasController.Get();
        ASSERT_NE(hud, nullptr);
    }

    void Frame(float dt = kDt) { engine.RunFrame(dt); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    /// Runs frames for `seconds` of scaled time.
    void Run(float seconds) { Frames(int(seconds / kDt + 0.5f)); }

    eng::Prefs prefs;
    eng::Engine engine;
    eng::UiSystem& ui = eng::UiSystem::Of(engine);
    RecordingGC* gc = nullptr;
    CanvasManager* hub = nullptr;
    InGameCanvasController* hud = nullptr;
};

} // namespace hudtest
