#pragma once

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameEvents.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/DialogWindow.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace outfittest {

/// The menu's screens from their template "UI/MenuCanvasManager" on a headless 1920x1080 screen with
/// an in-memory store, touched through the same pointer path as a real finger.
class MenuScreensFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f; // s per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        GameEvents::UnregisterAllEvents();
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        (void)input;
        (void)ui;
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }

    /// Builds the screens over the store as the test has prepared it.
    void Load() {
        eng::SceneObject* source = eng::Resources::Load("UI/MenuCanvasManager");
        ASSERT_NE(source, nullptr);
        hub = engine.Instantiate(*source)->GetComponent<CanvasManager>();
        ASSERT_NE(hub, nullptr);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame(kDt);
    }
    /// The centre of the active element `name` on the screen; the test fails when there is none.
    eng::Vec2 At(const std::string& name) {
        const std::optional<eng::Vec2> p = ui.ElementScreenCenter(name);
        EXPECT_TRUE(p) << "no active element " << name;
        return p.value_or(eng::Vec2{});
    }
    void Tap(const std::string& name) {
        const eng::Vec2 p = At(name);
        input.InjectPointerDown(p);
        Frames(1);
        input.InjectPointerUp(p);
        Frames(30); // fades and glides end
    }
    /// A finger down on `from`, across the screen, and up over `to` (an element, or a point when
    /// `to` is empty and `point` is given).
    void Drag(const std::string& from, const std::string& to, eng::Vec2 point = {}) {
        const eng::Vec2 start = At(from);
        const eng::Vec2 end = to.empty() ? point : At(to);
        input.InjectPointerDown(start);
        Frames(2);
        input.InjectPointerMove((start + end) * 0.5f);
        Frames(2);
        input.InjectPointerMove(end);
        Frames(4); // the drag-back area learns a frame late that the finger is over it
        input.InjectPointerUp(end);
        Frames(40);
    }
    /// Answers the open purchase window: its second button is "Yes", its first "No".
    void Answer(bool yes) { Tap(yes ? "DoubleButtonGroup/Button1" : "DoubleButtonGroup/Button0"); }
    std::string DialogText() const {
        const DialogWindow* dialog = DialogWindow::instance.Get();
        return dialog && dialog->canvasRoot->activeSelf() ? dialog->dialogText->text : "";
    }

    eng::Prefs prefs;
    eng::Engine engine;
    eng::Input& input = eng::Input::Of(engine);
    eng::UiSystem& ui = eng::UiSystem::Of(engine);
    CanvasManager* hub = nullptr;
};

} // namespace outfittest
