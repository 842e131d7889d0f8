#pragma once

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameEvents.h"

#include <gtest/gtest.h>

namespace menutest {

/// Scenes loaded by name on a headless 1920x1080 screen with an in-memory store, touched through the
/// same pointer path as a real finger.
class MenuSceneFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        GameEvents::UnregisterAllEvents();
        eng::InstallSceneLoader(engine);
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        (void)eng::Input::Of(engine); // before the interface, as in a run of the game
        (void)eng::UiSystem::Of(engine);
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame(kDt);
    }
    void Tap(eng::Vec2 screen) {
        eng::Input& input = eng::Input::Of(engine);
        input.InjectPointerDown(screen);
        Frames(1);
        input.InjectPointerUp(screen);
        Frames(2);
    }

    eng::Prefs prefs;
    eng::Engine engine;
};

} // namespace menutest
