/*
 * Checks how calls on the twin show up in its animator: which state plays, whether it blends in,
 * and which parameters are set. Each test gets a fresh figure on the fixture's small state
 * machine, with gravity off and two custom transitions between the rock stunts. Some tests move
 * only the animator by hand; those about the take-off event run whole engine frames, because the
 * event is judged by game time.
 */
#include "tests/game/stickman/StickmanFixture.h"

namespace stickman_testing {
namespace {

class StickmanAnimationControllerTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        world().SetGravity({0, 0});
        s = MakeStickman({0.0f, 0.0f});
        ASSERT_NE(s.twin, nullptr);
        // This replaces the template's own list, so that the clip named here is one the test state
        // machine has. The last number is the transition's time in seconds: 0.2 gives a speed of 1
        // / 0.2 = 5, and a negative one leaves the speed as it was.
        s.twin->customTransitions = {
            {"stunt_rock_0", "stunt_rock_1", "stunt_rock_transition", 0.2f},
            {"stunt_rock_1", "stunt_rock_0", "stunt_rock_transition", -1.0f},
        };
    }
    float TransitionSpeed() const { return s.animator->GetFloat("stunt_transition_speed"); }
    bool Playing(const char* state) const { return s.animator->GetCurrentStateInfo(0).IsName(state); }
    // Moves the animator alone, so engine time and physics stand still. Zero seconds updates its
    // state without playing any further.
    void Advance(float seconds) { s.animator->Update(seconds); }

    Stickman s;
};

TEST_F(StickmanAnimationControllerTest, CustomTransitionPlaysAtOnceAndSetsItsSpeed) {
    s.twin->PlayStuntAnimation("stunt_rock_0");
    // No animator time passes between the two calls, yet the pair from stunt_rock_0 to
    // stunt_rock_1 must already match.
    s.twin->PlayStuntAnimation("stunt_rock_1");
    EXPECT_EQ(s.twin->lastPlayedStuntAnimation, "stunt_rock_1");
    EXPECT_FLOAT_EQ(TransitionSpeed(), 5.0f);
    Advance(0.0f);
    EXPECT_TRUE(Playing("stunt_rock_transition"));
    EXPECT_FALSE(s.animator->IsInTransition(0));
    // The state machine decides what follows: the 0.2 s clip at speed 5 is over within 0.05 s.
    Advance(0.05f);
    Advance(0.0f);
    EXPECT_TRUE(Playing("stunt_rock_1"));

    // A transition without a time of its own keeps the last speed.
    s.twin->PlayStuntAnimation("stunt_rock_0");
    Advance(0.0f);
    // Only the start is checked in this direction, because the test state machine leads this clip
    // to stunt_rock_1 whichever stunt was asked for.
    EXPECT_TRUE(Playing("stunt_rock_transition"));
    EXPECT_FLOAT_EQ(TransitionSpeed(), 5.0f);
}

TEST_F(StickmanAnimationControllerTest, WithoutACustomTransitionTheStuntCrossFadesIn) {
    s.twin->PlayStuntAnimation("stunt_flip_0");
    // Lets the fade into the flip finish, so that the blending seen below belongs to the second
    // stunt.
    Advance(0.5f);
    s.twin->PlayStuntAnimation("stunt_rock_1");
    EXPECT_NEAR(TransitionSpeed(), 1.0f / 0.35f, 1e-5f);
    // The pair from flip to rock is not listed, so a 0.35 s fade is expected: still blending after
    // 0.3 s, over after 0.36 s.
    Advance(0.3f);
    EXPECT_TRUE(s.animator->IsInTransition(0));
    EXPECT_TRUE(s.animator->GetNextStateInfo(0).IsName("stunt_rock_1"));
    Advance(0.06f);
    EXPECT_FALSE(s.animator->IsInTransition(0));
    EXPECT_TRUE(Playing("stunt_rock_1"));
}

TEST_F(StickmanAnimationControllerTest, PlayAnimationStartsAtOnceOrCrossFades) {
    struct Case {
        float crossFade;
        bool blending; // right after the call
    };
    // The blending case has to stay last, because the checks after the loop rely on its unfinished
    // fade.
    for (const Case c : {Case{-1.0f, false}, Case{0.0f, false}, Case{0.35f, true}}) {
        SCOPED_TRACE(c.crossFade);
        // Cuts off whatever the previous case left running, so each case starts from the same
        // unblended state.
        s.twin->PlayAnimation("standing_idle", -1.0f);
        Advance(0.1f);
        s.twin->PlayAnimation("enemy_shock_0", c.crossFade);
        EXPECT_EQ(s.animator->IsInTransition(0), c.blending);
        EXPECT_EQ(Playing("enemy_shock_0"), !c.blending);
        EXPECT_FALSE(s.animator->IsInTransition(1)); // the stiffness layer is left alone
    }
    s.twin->PlayJointsFrequencyAnimation("weak_2_joint", 0.5f);
    EXPECT_TRUE(s.animator->GetNextStateInfo(1).IsName("weak_2_joint"));
    EXPECT_TRUE(s.animator->GetNextStateInfo(0).IsName("enemy_shock_0")); // the motion layer is left alone
}

TEST_F(StickmanAnimationControllerTest, JumpDirectionBecomesTheBlendParameter) {
    struct Case {
        eng::Vec2 direction;
        float value;
    };
    // The expected values fit the clockwise angle from straight up, divided by 90 degrees and held
    // between 0 and 1: {1, 1} is 45 degrees and gives 0.5, {1, -1} is 135 degrees and stays at 1,
    // and leftward directions give 0.
    for (const Case c : {Case{{-1, 1}, 0.0f}, Case{{1, 0}, 1.0f}, Case{{0, 1}, 0.0f}, Case{{1, 1}, 0.5f},
                         Case{{1, -1}, 1.0f}, Case{{-1, 0}, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.direction.x) + "," + std::to_string(c.direction.y));
        s.twin->SetJumpFromPositionDirection(c.direction);
        EXPECT_NEAR(s.animator->GetFloat("JumpFromPositionDirection"), c.value, 1e-5f);
    }
}

// The take-off event is honoured once per 0.1 s of game time.
TEST_F(StickmanAnimationControllerTest, JumpEventsCloserThanATenthOfASecondCountOnce) {
    Steps(50); // 1 s into the level
    const float first = float(engine.time().time());
    s.callbacks->JumpFinalAnimationEvent();
    EXPECT_FLOAT_EQ(s.callbacks->lastFinalAnimationEventTime, first);
    SetStep(0.05f);
    // The second event comes 0.05 s after the first and must leave the stored time alone. Two more
    // steps put the third at 0.15 s, which is far enough to count.
    Steps(1);
    s.callbacks->JumpFinalAnimationEvent();
    EXPECT_FLOAT_EQ(s.callbacks->lastFinalAnimationEventTime, first);
    Steps(2);
    s.callbacks->JumpFinalAnimationEvent();
    EXPECT_FLOAT_EQ(s.callbacks->lastFinalAnimationEventTime, float(engine.time().time()));
}

// The jump clip's own event reaches the callbacks through the twin's state machine.
TEST_F(StickmanAnimationControllerTest, JumpClipEndFiresTheTakeOffEvent) {
    Steps(10);
    s.driver->JumpFromPosition({1.0f, 1.0f}, 300.0f);
    // At 0.5 the jump blends both of its clips equally, and each carries the take-off event at its
    // end.
    EXPECT_NEAR(s.animator->GetFloat("JumpFromPositionDirection"), 0.5f, 1e-5f);
    const float started = float(engine.time().time());
    Steps(50); // the 0.6 s clip, after its 0.5 s cross-fade has begun
    EXPECT_GT(s.callbacks->lastFinalAnimationEventTime, started);
    EXPECT_EQ(s.driver->savedJumpForce, 300.0f);
}

TEST_F(StickmanAnimationControllerTest, ShowAllGraphicsSwitchesEveryTwinSprite) {
    s.twin->ShowAllGraphics(false);
    for (const auto& limb : s.twin->animationLimbs)
        EXPECT_FALSE(limb->spriteRenderer->enabled()) << limb->GetLimbName();
    s.twin->ShowAllGraphics(true);
    for (const auto& limb : s.twin->animationLimbs) {
        EXPECT_TRUE(limb->spriteRenderer->enabled()) << limb->GetLimbName();
        // Showing the twin must also leave each sprite with its limb's draw order from the table,
        // with 0 as the fallback for a limb that has no entry.
        EXPECT_EQ(limb->spriteRenderer->sortingOrder,
                  StickmanSkeletonUtils::limbsOrderLayers.Get(limb->GetLimbName(), 0));
    }
}

} // namespace
} // namespace stickman_testing
