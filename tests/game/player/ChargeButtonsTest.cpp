#include "InputFixture.h"
#include "engine/core/Transform.h"
#include "game/player/InGameStuntButton.h"
#include "game/player/JumpStartButton.h"
#include "game/player/RunJumpDirectionButton.h"
#include "game/player/RunStartButton.h"

#include <cmath>
#include <gtest/gtest.h>

namespace playertest {
namespace {

class ChargeButtonsTest : public InputFixture {
protected:
    /// Holds the button (pressed by hand) for `seconds` of scaled time in four frames, then releases it.
    template <class T> void Hold(T& button, float seconds) {
        button.OnPointerDown(pointer);
        Frames(4, seconds / 4.0f);
        button.OnPointerUp(pointer);
    }
};

TEST_F(ChargeButtonsTest, StartButtonChargesFollowTheSineOfTheHoldTime) {
    struct Case {
        float seconds;    // held, s
        float jumpCharge; // from -pi/2
        float runCharge;  // from -pi/2 + 0.5
    };
    // A quarter period at 10 rad/s is 0.157 s, half a period 0.314 s.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0612f},
        {0.157f, 0.4996f, 0.7394f},
        {0.314f, 1.0f, 0.9392f},
        {0.471f, 0.5012f, 0.2613f}, // past the top the charge falls again
    };
    for (const Case& c : cases) {
        auto& jump = Control<JumpStartButton>("jump");
        auto& run = Control<RunStartButton>("run");
        jumps.clear();
        runStarts.clear();
        Hold(jump, c.seconds);
        Hold(run, c.seconds);
        ASSERT_EQ(jumps.size(), 1u) << c.seconds;
        ASSERT_EQ(runStarts.size(), 1u) << c.seconds;
        EXPECT_NEAR(jumps[0].jumpForce, c.jumpCharge, 2e-4f) << c.seconds;
        EXPECT_NEAR(runStarts[0].runForce, c.runCharge, 2e-4f) << c.seconds;
        EXPECT_EQ(jump.jumpStartButtonState, JumpStartButtonState::released);
        EXPECT_EQ(run.runStartButtonState, RunStartButtonState::released);
        engine.Destroy(jump.sceneObject());
        engine.Destroy(run.sceneObject());
    }
}

TEST_F(ChargeButtonsTest, TheChargeRunsOnScaledTimeAndFillsTheImage) {
    auto& run = Control<RunStartButton>("run");
    eng::Image& fill = FillImage("fill");
    run.fillImage = &fill;
    engine.time().SetTimeScale(0.5f);
    run.OnPointerDown(pointer);
    Frame(0.1f); // 0.05 s of scaled time: +0.5 rad
    EXPECT_NEAR(run.runProgress, RunStartButton::kResetPhase + 0.5f, 1e-5f);
    EXPECT_NEAR(fill.fillAmount, run.getProgress(), 1e-6f);
    EXPECT_NEAR(fill.fillAmount, (std::sin(-0.5707964f) + 1.0f) / 2.0f, 1e-5f);
}

TEST_F(ChargeButtonsTest, AStartButtonChargesOnlyOncePerAttemptUntilItsLevelReset) {
    auto& run = Control<RunStartButton>("run");
    eng::Image& fill = FillImage("fill");
    run.fillImage = &fill;
    Hold(run, 0.1f);
    const float firstProgress = run.runProgress;

    // Released: a second press neither charges nor sends.
    Hold(run, 0.1f);
    EXPECT_EQ(runStarts.size(), 1u);
    EXPECT_FLOAT_EQ(run.runProgress, firstProgress);

    run.LevelReset();
    EXPECT_EQ(run.runStartButtonState, RunStartButtonState::none);
    EXPECT_EQ(fill.fillAmount, 0.0f);
    EXPECT_FLOAT_EQ(run.runProgress, -1.0707964f);
    Hold(run, 0.0f);
    ASSERT_EQ(runStarts.size(), 2u);
    EXPECT_NEAR(runStarts[1].runForce, 0.0612f, 1e-4f);

    // An up without a press of this attempt sends nothing (a finger that landed elsewhere).
    run.LevelReset();
    run.OnPointerUp(pointer);
    EXPECT_EQ(runStarts.size(), 2u);
    EXPECT_EQ(run.runStartButtonState, RunStartButtonState::none);
}

TEST_F(ChargeButtonsTest, JumpStartSendsTheArrowDirectionAndShowsTheArrowOnlyWhileHeld) {
    auto& jump = Control<JumpStartButton>("jump");
    eng::Image& fill = FillImage("progress");
    jump.progressImage = &fill;
    eng::SceneObject& arrowParent = engine.CreateObject("arrowParent");
    arrowParent.transform().SetLocalAngle(20.0f);
    eng::SceneObject& arrow = engine.CreateObject("arrow", &arrowParent);
    auto* direction = arrow.AddComponent<JumpDirectionArrow>();
    direction->minAngle = 90.0f; // straight up at no charge, flat to the right at a full one
    direction->maxAngle = 0.0f;
    arrow.SetActive(false);
    jump.jumpDirectionArrow = direction;

    jump.OnPointerDown(pointer);
    EXPECT_TRUE(arrow.activeSelf());
    // The arrow follows the charge, frame by frame, whatever its parent's turn.
    for (int frame = 0; frame < 2; ++frame) {
        Frames(1, 0.05f);
        EXPECT_NEAR(direction->progress, jump.getProgress(), 1e-6f);
        EXPECT_NEAR(arrow.transform().angle(), 90.0f * (1.0f - jump.getProgress()), 1e-3f);
    }
    const float charge = (1.0f - std::cos(1.0f)) / 2.0f;
    EXPECT_NEAR(fill.fillAmount, charge, 1e-5f);
    jump.OnPointerUp(pointer);
    EXPECT_FALSE(arrow.activeSelf());
    ASSERT_EQ(jumps.size(), 1u);
    const float angle = 90.0f * (1.0f - charge) * eng::kDeg2Rad;
    EXPECT_NEAR(jumps[0].jumpDirection.x, std::cos(angle), 1e-5f);
    EXPECT_NEAR(jumps[0].jumpDirection.y, std::sin(angle), 1e-5f);
    EXPECT_NEAR(jumps[0].jumpForce, charge, 1e-5f);

    // A released button ignores presses: the arrow stays hidden.
    jump.OnPointerDown(pointer);
    EXPECT_FALSE(arrow.activeSelf());

    jump.LevelReset();
    EXPECT_EQ(jump.jumpStartButtonState, JumpStartButtonState::none);
    EXPECT_EQ(fill.fillAmount, 0.0f);
    EXPECT_FLOAT_EQ(jump.jumpProgress, -1.5707964f);
    // Without an arrow the jump goes out with no direction.
    jump.jumpDirectionArrow.Reset();
    Hold(jump, 0.0f);
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(jumps[1].jumpDirection.x, 0.0f);
    EXPECT_EQ(jumps[1].jumpDirection.y, 0.0f);
    EXPECT_NEAR(jumps[1].jumpForce, 0.0f, 1e-6f);
}

TEST_F(ChargeButtonsTest, DirectionAimStartsAtThirtyDegreesAndSweepsBackAndForth) {
    auto& aim = Control<RunJumpDirectionButton>("aim");
    Frame(0.0f); // start
    EXPECT_NEAR(aim.currentAngleProgress, 0.6f, 1e-6f);
    EXPECT_NEAR(aim.angle(), 30.0f, 1e-4f);

    aim.OnPointerDown(pointer);
    // 0.01 s frames at 7 per s: 0.67, 0.74, ... the top (1) is passed in the sixth frame (0.057 s).
    Frames(5, 0.01f);
    EXPECT_NEAR(aim.currentAngleProgress, 0.95f, 1e-5f);
    Frame(0.01f);
    EXPECT_EQ(aim.currentAngleProgress, 1.0f);
    EXPECT_EQ(aim.angleChangeSpeed, -7.0f);
    EXPECT_NEAR(aim.angle(), 70.0f, 1e-4f);
    Frame(0.01f);
    EXPECT_NEAR(aim.currentAngleProgress, 0.93f, 1e-5f);
    // Down to the bottom, where it turns again.
    Frames(14, 0.01f);
    EXPECT_EQ(aim.currentAngleProgress, 0.0f);
    EXPECT_EQ(aim.angleChangeSpeed, 7.0f);
    EXPECT_NEAR(aim.angle(), -30.0f, 1e-4f);

    aim.OnPointerUp(pointer);
    EXPECT_EQ(aim.runStartButtonState, RunStartButtonState::released);
    // Released for good: no more sweeping, even when pressed again.
    aim.OnPointerDown(pointer);
    Frames(3, 0.01f);
    EXPECT_EQ(aim.currentAngleProgress, 0.0f);
    EXPECT_EQ(aim.runStartButtonState, RunStartButtonState::released);
}

TEST_F(ChargeButtonsTest, DirectionAngleIsTheCurveOfTheProgressClampedToTheRange) {
    auto& aim = Control<RunJumpDirectionButton>("aim");
    aim.angleChangeCurve = eng::Curve::Linear(0.0f, -0.5f, 1.0f, 1.5f); // overshoots both ends
    struct Case {
        float progress;
        float angle;
    };
    for (const Case& c : {Case{0.0f, -30.0f}, Case{0.2f, -30.0f}, Case{0.25f, -30.0f}, Case{0.5f, 20.0f},
                          Case{0.75f, 70.0f}, Case{1.0f, 70.0f}}) {
        aim.currentAngleProgress = c.progress;
        EXPECT_NEAR(aim.angle(), c.angle, 1e-4f) << c.progress;
    }
}

TEST_F(ChargeButtonsTest, StuntButtonShowsItsIconAndHidesWhenDeactivated) {
    auto& stunt = Control<InGameStuntButton>("stunt");
    eng::Image& icon = FillImage("icon");
    stunt.stuntIconImage = &icon;
    stunt.ActivateButton(false);
    EXPECT_FALSE(stunt.buttonIsActivated);
    EXPECT_FALSE(stunt.sceneObject().activeSelf());
    EXPECT_FALSE(ui.ElementScreenCenter("stunt").has_value()); // nothing to press

    stunt.SetStunt("stunt_flip_0");
    stunt.SetStuntIcon("icon_stunt_flip_0");
    EXPECT_EQ(stunt.currentStunt, "stunt_flip_0");
    EXPECT_EQ(icon.sprite, "icon_stunt_flip_0");
    EXPECT_TRUE(stunt.buttonIsActivated);
    EXPECT_TRUE(stunt.sceneObject().activeSelf());
}

} // namespace
} // namespace playertest
