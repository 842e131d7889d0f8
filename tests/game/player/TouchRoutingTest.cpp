#include "InputFixture.h"
#include "game/player/InGameRotationButton.h"
#include "game/player/JumpStartButton.h"
#include "game/player/RunStartButton.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace playertest {
namespace {

// The controls on a real canvas, pressed by fingers through the input and the interface's routing.
class TouchRoutingTest : public InputFixture {};

TEST_F(TouchRoutingTest, AFingerOnTheRunButtonStartsTheRunWithTheChargeOfItsHold) {
    auto& run = Control<RunStartButton>("RunStartButton", {600, -300});
    eng::Image& fill = FillImage("fill");
    run.fillImage = &fill;
    const std::optional<eng::Vec2> center = ui.ElementScreenCenter("RunStartButton");
    ASSERT_TRUE(center.has_value());
    EXPECT_NEAR(center->x, 1560.0f, 0.5f);
    EXPECT_NEAR(center->y, 840.0f, 0.5f);

    keys.InjectTouchDown(7, *center);
    Frame(); // the press lands and the first frame of charge runs
    EXPECT_EQ(run.runStartButtonState, RunStartButtonState::pressed);
    EXPECT_TRUE(input->PointerIsOverUIElement());
    Frames(5);
    EXPECT_TRUE(runStarts.empty());
    EXPECT_NEAR(fill.fillAmount, run.getProgress(), 1e-6f);
    keys.InjectTouchUp(7, *center);
    Frame();

    ASSERT_EQ(runStarts.size(), 1u);
    const float expected = (std::sin(RunStartButton::kResetPhase + 10.0f * 6.0f * kDt) + 1.0f) / 2.0f;
    EXPECT_NEAR(runStarts[0].runForce, expected, 1e-4f);
    EXPECT_TRUE(jumps.empty());
    EXPECT_EQ(run.runStartButtonState, RunStartButtonState::released);
    EXPECT_EQ(run.customButtonState, CustomButtonState::none); // lifted, then the finger is gone
}

TEST_F(TouchRoutingTest, AFingerSlidingOffTheJumpButtonKeepsChargingUntilItLifts) {
    auto& jump = Control<JumpStartButton>("JumpStartButton", {-600, -300});
    eng::SceneObject& arrow = engine.CreateObject("arrow");
    auto* direction = arrow.AddComponent<JumpDirectionArrow>();
    direction->minAngle = direction->maxAngle = 90.0f; // straight up at any charge
    arrow.SetActive(false);
    jump.jumpDirectionArrow = direction;
    const eng::Vec2 center = *ui.ElementScreenCenter("JumpStartButton");

    keys.InjectPointerDown(center);
    Frame();
    EXPECT_TRUE(arrow.activeSelf());
    keys.InjectPointerMove({960, 200}); // off the button, over nothing
    Frames(3);
    EXPECT_EQ(jump.customButtonState, CustomButtonState::pressed);
    EXPECT_FALSE(input->PointerIsOverUIElement());
    EXPECT_NEAR(jump.jumpProgress, JumpStartButton::kResetPhase + 10.0f * 4.0f * kDt, 1e-5f);
    keys.InjectPointerUp({960, 200});
    Frame();

    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_NEAR(jumps[0].jumpDirection.x, 0.0f, 1e-5f);
    EXPECT_NEAR(jumps[0].jumpDirection.y, 1.0f, 1e-5f);
    EXPECT_NEAR(jumps[0].jumpForce, (1.0f - std::cos(10.0f * 4.0f * kDt)) / 2.0f, 1e-4f);
    EXPECT_FALSE(arrow.activeSelf());
    EXPECT_EQ(jump.jumpStartButtonState, JumpStartButtonState::released);
}

TEST_F(TouchRoutingTest, ACancelledTouchLetsGoOfEveryHeldControl) {
    auto& run = Control<RunStartButton>("RunStartButton", {600, -300});
    auto& turn = Control<InGameRotationButton>("RotateRight", {-600, -300});
    turn.direction = 1;
    keys.InjectTouchDown(1, *ui.ElementScreenCenter("RunStartButton"));
    keys.InjectTouchDown(2, *ui.ElementScreenCenter("RotateRight"));
    Frames(2);
    ASSERT_TRUE(turn.isPressed);
    ASSERT_EQ(run.runStartButtonState, RunStartButtonState::pressed);

    // The window loses focus: the touches end where they are, as lifts; nothing stays held and
    // turning, and the run starts with the charge it had.
    keys.InjectFocusLost();
    Frame();
    EXPECT_FALSE(turn.isPressed);
    EXPECT_EQ(turn.customButtonPressureState, CustomButtonPressureState::released);
    ASSERT_EQ(runStarts.size(), 1u);
    EXPECT_NEAR(runStarts[0].runForce,
                (std::sin(RunStartButton::kResetPhase + 10.0f * 2.0f * kDt) + 1.0f) / 2.0f, 1e-4f);
    EXPECT_EQ(run.customButtonPressureState, CustomButtonPressureState::released);
}

} // namespace
} // namespace playertest
