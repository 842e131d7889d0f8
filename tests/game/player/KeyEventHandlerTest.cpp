#include "game/player/KeyEventHandler.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// A panel the back key closes; it may hand the key on to another panel when it closes.
class Panel final : public eng::Component, public ICloseEventHandler {
    FLIPFALL_COMPONENT(Panel, eng::Component)
public:
    std::vector<std::string>* closed = nullptr;
    Panel* next = nullptr; // set as the handler while closing
    void CloseEvent() override {
        closed->push_back(name());
        if (next) KeyEventHandler::instance()->SetCloseEventHandler(next);
    }
};

class KeyEventHandlerTest : public ::testing::Test {
protected:
    Panel& MakePanel(const std::string& name) {
        auto* p = engine.CreateObject(name).AddComponent<Panel>();
        p->closed = &closed;
        return *p;
    }
    void Frame() { engine.RunFrame(1.0f / 60.0f); }

    eng::Engine engine;
    eng::Input& input = eng::Input::Of(engine);
    std::vector<std::string> closed;
};

TEST_F(KeyEventHandlerTest, TheInstanceIsOneObjectThatSurvivesSceneLoads) {
    KeyEventHandler* handler = KeyEventHandler::instance();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->sceneObject().name(), "KeyEventsHandler");
    EXPECT_TRUE(handler->sceneObject().survivesSceneLoads());
    EXPECT_EQ(KeyEventHandler::instance(), handler);
}

TEST_F(KeyEventHandlerTest, TheBackKeyClosesOnlyOnItsDownEdgeAndOnlyOnce) {
    KeyEventHandler& keys = *KeyEventHandler::instance();
    Panel& panel = MakePanel("panel");
    keys.SetCloseEventHandler(&panel);

    input.InjectKeyDown("Space"); // not the back key
    Frame();
    EXPECT_TRUE(closed.empty());
    input.InjectKeyDown("Escape");
    Frame();
    EXPECT_EQ(closed, (std::vector<std::string>{"panel"}));
    EXPECT_FALSE(keys.currentCloseHandler);
    // Held, then released, then pressed again: the handler is gone, nothing more closes.
    keys.SetCloseEventHandler(&panel);
    Frame();
    input.InjectKeyUp("Escape");
    Frame();
    EXPECT_EQ(closed.size(), 1u);
    input.InjectKeyDown("Escape");
    Frame();
    EXPECT_EQ(closed, (std::vector<std::string>{"panel", "panel"}));
    input.InjectKeyDown("Escape"); // a second press with nothing set
    Frame();
    EXPECT_EQ(closed.size(), 2u);
}

TEST_F(KeyEventHandlerTest, ALaterHandlerReplacesTheFirstAndOneSetWhileClosingStays) {
    KeyEventHandler& keys = *KeyEventHandler::instance();
    Panel& first = MakePanel("first");
    Panel& dialog = MakePanel("dialog");
    Panel& confirm = MakePanel("confirm");
    keys.SetCloseEventHandler(&first);
    keys.SetCloseEventHandler(&dialog);
    dialog.next = &confirm;
    keys.FireCloseEvent();
    EXPECT_EQ(closed, (std::vector<std::string>{"dialog"}));
    EXPECT_EQ(keys.currentCloseHandler.Get(), static_cast<ICloseEventHandler*>(&confirm));
    keys.FireCloseEvent();
    EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "confirm"}));
}

// Panels pushed over each other: the back key closes the top one and hands the key to the one it
// covered; a panel closed by its own button does the same; a covered panel that is gone is skipped.
TEST_F(KeyEventHandlerTest, PushedHandlersCloseFromTheTopDown) {
    KeyEventHandler& keys = *KeyEventHandler::instance();
    Panel& display = MakePanel("display");
    Panel& screen = MakePanel("screen");
    Panel& dialog = MakePanel("dialog");
    Panel& gone = MakePanel("gone");
    keys.PushCloseEventHandler(&display);
    keys.PushCloseEventHandler(&screen);
    keys.PushCloseEventHandler(&screen); // again: still once
    keys.PushCloseEventHandler(&gone);
    keys.PushCloseEventHandler(&dialog);
    engine.Destroy(gone.sceneObject());
    keys.FireCloseEvent();
    keys.FireCloseEvent();
    EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "screen"}));
    EXPECT_EQ(keys.currentCloseHandler.Get(), static_cast<ICloseEventHandler*>(&display));

    keys.PushCloseEventHandler(&screen);
    keys.RemoveCloseEventHandler(&screen); // closed by its own button
    EXPECT_EQ(keys.currentCloseHandler.Get(), static_cast<ICloseEventHandler*>(&display));
    keys.PushCloseEventHandler(&screen);
    keys.PushCloseEventHandler(&dialog);
    keys.RemoveCloseEventHandler(&screen); // closed beneath the dialog: the dialog stays on top
    EXPECT_EQ(keys.currentCloseHandler.Get(), static_cast<ICloseEventHandler*>(&dialog));
    keys.FireCloseEvent();
    EXPECT_EQ(keys.currentCloseHandler.Get(), static_cast<ICloseEventHandler*>(&display));
}

TEST_F(KeyEventHandlerTest, ADestroyedHandlerIsNotCalled) {
    KeyEventHandler& keys = *KeyEventHandler::instance();
    Panel& panel = MakePanel("panel");
    keys.SetCloseEventHandler(&panel);
    engine.Destroy(panel.sceneObject());
    input.InjectKeyDown("Escape");
    Frame();
    EXPECT_TRUE(closed.empty());
}

} // namespace
