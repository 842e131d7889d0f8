/*
 * Feeds made-up input events to an engine and checks what game code reads back frame by frame:
 * touches, the pointer, keys, screen size and quit. Injected events wait in a queue until Frame()
 * runs, so a test injects, runs a frame and only then reads the new state. An ended or canceled
 * touch stays listed for one frame with that last phase, which is why the tests run one more frame
 * before they expect it gone. Edge flags such as GetPointerDown and screenResized likewise hold
 * for a single frame.
 */
#include "engine/input/Input.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

class InputTest : public ::testing::Test {
protected:
    // The log is shared by the whole process, so it is emptied before each test; otherwise a
    // message from an earlier test could upset an exact count.
    void SetUp() override { Log::Clear(); }
    void Frame() { engine.RunFrame(1.0f / 60.0f); }

    // Must stay above input, which is initialised from it: members are built in declaration order.
    // The framework builds a new fixture for each test, so no held key or touch carries over.
    Engine engine;
    Input& input = Input::Of(engine);
};

TEST_F(InputTest, MouseIsOneTouchThroughItsPhases) {
    input.InjectPointerDown({100, 200});
    EXPECT_EQ(input.touchCount(), 0); // lands with the next frame
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, (Vec2{100, 200}));
    EXPECT_TRUE(input.GetPointerDown());
    EXPECT_TRUE(input.GetPointer());

    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(input.GetPointerDown());
    EXPECT_TRUE(input.GetPointer());

    // The delta is measured from the previous position, (130 - 100, 190 - 200) = (30, -10), while
    // startPosition keeps the point of the press.
    input.InjectPointerMove({130, 190});
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{30, -10}));
    EXPECT_EQ(input.GetTouch(0).startPosition, (Vec2{100, 200}));
    EXPECT_EQ(input.pointerPosition(), (Vec2{130, 190}));

    // The release carries its own position, 10 to the right of the last move, and the ended touch
    // must report that one. GetPointer is already false in this frame although the touch is still
    // listed.
    input.InjectPointerUp({140, 190});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, (Vec2{140, 190}));
    EXPECT_TRUE(input.GetPointerUp());
    EXPECT_FALSE(input.GetPointer());

    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.GetPointerUp());

    input.InjectPointerMove({500, 400}); // hovering moves the pointer, makes no touch
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.pointerPosition(), (Vec2{500, 400}));
}

TEST_F(InputTest, TwoFingersKeepTheirOwnIdsAndPhases) {
    // 101 and 202 stand for device ids; the touches get small ids of their own, 1 and 2, and
    // FindTouch looks them up by those.
    input.InjectTouchDown(101, {10, 10});
    Frame();
    input.InjectTouchDown(202, {50, 60});
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(1).fingerId, 2);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    EXPECT_NEAR(input.GetTouch(1).position.x, 50.0f, 1e-3f);
    EXPECT_FALSE(input.GetPointerDown()); // the pointer is the first finger, already down
    EXPECT_EQ(input.pointerPosition(), (Vec2{10, 10}));

    input.InjectTouchMove(101, {20, 10});
    Frame();
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Moved);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Stationary);
    EXPECT_NEAR(input.pointerPosition().x, 20.0f, 1e-3f);

    input.InjectTouchUp(101, {20, 10});
    Frame();
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Ended);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Stationary);
    EXPECT_TRUE(input.GetPointerUp());

    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    // With finger 1 gone, finger 2 moves to index 0 but keeps id 2, so an index does not identify
    // a finger across frames.
    EXPECT_EQ(input.GetTouch(0).fingerId, 2);
    EXPECT_FALSE(input.GetPointer()); // a second finger does not take over the pointer

    input.InjectTouchDown(303, {70, 70}); // the lowest free id again
    Frame();
    EXPECT_NE(input.FindTouch(1), nullptr);
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetPointerDown());
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameAreBothSeen) {
    // Both events are queued before one frame. The press is applied first and the release is held
    // back to the next frame, so a quick tap or keystroke still shows both edges.
    input.InjectPointerDown({5, 5});
    input.InjectPointerUp({5, 5});
    input.InjectKeyDown("Space");
    input.InjectKeyUp("Space");
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetPointerDown());
    EXPECT_TRUE(input.GetKeyDown("Space"));
    EXPECT_FALSE(input.GetKeyUp("Space"));
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetPointerUp());
    EXPECT_TRUE(input.GetKeyUp("Space"));
    EXPECT_FALSE(input.GetKey("Space"));
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.pendingEvents(), 0u);
}

// One row of the key table: what to inject, then what GetKey, GetKeyDown and GetKeyUp must return
// after that frame.
struct KeyFrame {
    const char* inject; // "down", "up" or "" before the frame
    bool held, down, up;
};

TEST_F(InputTest, KeyEdgesAcrossFrames) {
    const std::vector<KeyFrame> frames{
        {"down", true, true, false},  {"", true, false, false},
        {"down", true, false, false}, // no repeat edge
        {"up", false, false, true},   {"", false, false, false},
        {"up", false, false, false},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        const KeyFrame& f = frames[i];
        // Wrapped in std::string to compare the text; comparing the bare pointers would not. An
        // empty entry injects nothing and just lets a frame pass.
        if (std::string(f.inject) == "down") input.InjectKeyDown("D");
        if (std::string(f.inject) == "up") input.InjectKeyUp("D");
        Frame();
        EXPECT_EQ(input.GetKey("D"), f.held) << "frame " << i;
        EXPECT_EQ(input.GetKeyDown("D"), f.down) << "frame " << i;
        EXPECT_EQ(input.GetKeyUp("D"), f.up) << "frame " << i;
        EXPECT_FALSE(input.GetKey("A")) << "frame " << i;
    }
}

TEST_F(InputTest, KeyNamesAliasesAndUnknownNames) {
    for (const char* name :
         {"A", "d", "Space", "Escape", "Back", "Left", "RightArrow", "F3", "F11", "Return"})
        EXPECT_TRUE(Input::KeyCode(name)) << name;
    EXPECT_EQ(Input::KeyCode("Back"), Input::KeyCode("Escape"));
    EXPECT_EQ(Input::KeyCode("a"), Input::KeyCode("A"));
    // Pressed under one name and read under its alias: key state is kept by code, not by name.
    input.InjectKeyDown("Escape");
    Frame();
    EXPECT_TRUE(input.GetKeyDown("Back"));

    EXPECT_FALSE(input.InjectKeyDown("NoSuchKey"));
    EXPECT_FALSE(input.GetKey("NoSuchKey"));
    // The bad name was used twice, to inject and to query, yet is logged once.
    EXPECT_EQ(Log::Count("Unknown key name 'NoSuchKey'"), 1);
}

TEST_F(InputTest, FocusLossCancelsTouches) {
    input.InjectTouchDown(1, {10, 10});
    input.InjectPointerDown({30, 30});
    Frame();
    input.InjectFocusLost();
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    for (const Touch& t : input.touches())
        EXPECT_EQ(t.phase, TouchPhase::Canceled);
    // Cancelling counts as a release for the pointer, so code waiting for GetPointerUp still gets
    // it.
    EXPECT_TRUE(input.GetPointerUp());
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, QuitResizeAndReferencePoints) {
    // Takes effect at once, without a frame. Reference space is 1920 x 1080, so x scales by 1280 /
    // 1920 and y by 720 / 1080: (960, 540) becomes (640, 360), and (320, 720) goes back to (480,
    // 1080).
    input.SetScreen({1280, 720});
    EXPECT_EQ(input.FromReference({960, 540}), (Vec2{640, 360}));
    EXPECT_EQ(input.FromReference({1920, 0}), (Vec2{1280, 0}));
    EXPECT_EQ(input.ToReference({320, 720}), (Vec2{480, 1080}));

    input.InjectResize(1600, 900);
    Frame();
    EXPECT_TRUE(input.screenResized());
    EXPECT_EQ(input.screenSize(), (Vec2{1600, 900}));
    Frame();
    EXPECT_FALSE(input.screenResized());

    EXPECT_FALSE(engine.quitRequested());
    input.InjectQuit();
    Frame();
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(InputTest, HighDensityScreensMapPointsToPixels) {
    // The second argument is pixels per window point. Injected positions are already in pixels and
    // stay as they are, while SDL's are scaled: (100, 50) × 2 = (200, 100).
    input.SetScreen({2560, 1440}, 2.0f);
    input.InjectPointerDown({800, 600});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, (Vec2{800, 600}));
    SDL_Event real{}; // what SDL reports: window points
    real.type = SDL_MOUSEMOTION;
    real.motion.x = 100;
    real.motion.y = 50;
    input.HandleEvent(real);
    Frame();
    EXPECT_EQ(input.GetTouch(0).position, (Vec2{200, 100}));
}

} // namespace
} // namespace eng
