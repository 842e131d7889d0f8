#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiSystem.h"
#include "game/player/InputManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace playertest {

/// A headless 1920x1080 screen with a scaled canvas, an in-memory store, and a recorder of the input
/// manager's three events.
class InputFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        canvas = &engine.CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<eng::CanvasScaler>();
        input = InputManager::instance();
        ASSERT_NE(input, nullptr);
        input->OnJumpInputEvent.Add(
            InputCallback<JumpEventParams>::From([this](JumpEventParams p) { jumps.push_back(p); }));
        input->OnRunStartInputEvent.Add(InputCallback<RunStartEventParams>::From(
            [this](RunStartEventParams p) { runStarts.push_back(p); }));
        input->OnRunJumpInputEvent.Add(
            InputCallback<JumpEventParams>::From([this](JumpEventParams p) { runJumps.push_back(p); }));
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    void Frame(float dt = kDt) { engine.RunFrame(dt); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }

    /// A control of type T on an image element of the canvas, centred `center` units from the canvas
    /// centre, `size` units.
    template <class T>
    T& Control(const std::string& name, eng::Vec2 center = {}, eng::Vec2 size = {200, 200}) {
        eng::SceneObject& o = engine.CreateObject(name, canvas);
        eng::UIRect& rect = eng::UIRect::Of(o);
        rect.SetAnchoredPosition(center);
        rect.SetSizeDelta(size);
        o.AddComponent<eng::Image>();
        return *o.AddComponent<T>();
    }
    /// An image to fill, outside the canvas's pointer paths.
    eng::Image& FillImage(const std::string& name) {
        auto* image = engine.CreateObject(name).AddComponent<eng::Image>();
        image->fillAmount = 0.5f;
        return *image;
    }

    eng::Prefs prefs;
    eng::Engine engine;
    eng::Input& keys = eng::Input::Of(engine);
    eng::UiSystem& ui = eng::UiSystem::Of(engine);
    eng::SceneObject* canvas = nullptr;
    InputManager* input = nullptr;
    eng::PointerEventData pointer; // for handlers called directly
    std::vector<JumpEventParams> jumps;
    std::vector<RunStartEventParams> runStarts;
    std::vector<JumpEventParams> runJumps;
};

} // namespace playertest
