/*
 * Checks a two-bone arm solver at three levels: the bare angle calculation, its application to
 * transforms, and the component that runs it each frame. The fixture builds the chain body,
 * shoulder, elbow, hand, and the tests compare world positions measured from the shoulder. With
 * bones of 2 and 1.5 the hand can reach distances from 0.5 to 3.5, and the targets are picked
 * around those limits. The component tests add an animation that moves the arm, then a chain wired
 * in the wrong order.
 */
#include "engine/animation/TwoBoneIK.h"

#include "engine/animation/Animator.h"
#include "engine/animation/IKSolver.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

/// A body turned 30 degrees with an arm: shoulder -> elbow 2 m, elbow -> hand 1.5 m.
class TwoBoneIKTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole process, and one test counts messages, so leftovers from
        // earlier tests must go.
        Log::Clear();
        body.transform().SetPosition({1.0f, 2.0f, 0.0f});
        // The turned body and bent elbow make local and world angles differ, so mixing them up
        // would miss the targets.
        body.transform().SetLocalAngle(30.0f);
        shoulder.transform().SetLocalPosition({0.5f, 0.0f, 0.0f});
        elbow.transform().SetLocalPosition({2.0f, 0.0f, 0.0f});
        elbow.transform().SetLocalAngle(20.0f);
        hand.transform().SetLocalPosition({1.5f, 0.0f, 0.0f});
    }
    Vec2 At(const SceneObject& o) const { return o.transform().position().xy(); }
    Vec2 Root() const { return At(shoulder); }

    // Members are initialised in declaration order, so the engine must stay first and each parent
    // must come before its child.
    Engine engine;
    SceneObject& body = engine.CreateObject("body");
    SceneObject& shoulder = engine.CreateObject("shoulder", &body);
    SceneObject& elbow = engine.CreateObject("elbow", &shoulder);
    SceneObject& hand = engine.CreateObject("hand", &elbow);
};

TEST_F(TwoBoneIKTest, ReachesEveryTargetWithinReachOnTheChosenSide) {
    // The lengths run from 0.6 to 3.49, just inside the limits of 0.5 and 3.5. The arm is not
    // reset between targets, so each solve starts from the pose the last one left.
    const Vec2 offsets[] = {{3.0f, 0.0f}, {0.0f, 2.5f},  {-1.0f, -1.0f},
                            {0.6f, 0.0f}, {-2.4f, 2.4f}, {0.0f, -3.49f}};
    for (const bool mirrored : {false, true}) {
        // A negative x scale flips the chain's handedness. The bend side is still judged in world
        // space, so +1 must mean left here too.
        body.transform().SetLocalScale({mirrored ? -1.0f : 1.0f, 1.0f, 1.0f});
        for (const int bend : {1, -1})
            for (const Vec2 offset : offsets) {
                const Vec2 target = Root() + offset;
                EXPECT_TRUE(TwoBoneIK::Apply(shoulder.transform(), elbow.transform(), hand.transform(),
                                             target, bend));
                const Vec2 miss = At(hand) - target;
                EXPECT_LT(miss.Length(), 1e-3f) << "offset (" << offset.x << ", " << offset.y << ") bend "
                                                << bend << (mirrored ? " mirrored" : "");
                // The elbow sits left of the line root -> target for +1, right for -1 (unless straight).
                const float side = Cross(target - Root(), At(elbow) - Root());
                // At 3.49 the arm is almost straight and the elbow lies close to the line, so its
                // side is not checked. The offset (-2.4, 2.4) has length 3.394 and still is.
                if (offset.Length() < 3.4f) {
                    EXPECT_EQ(side > 0.0f ? 1 : -1, bend) << offset.x << ", " << offset.y;
                }
                // Bone lengths stay.
                EXPECT_NEAR((At(elbow) - Root()).Length(), 2.0f, 1e-4f);
                EXPECT_NEAR((At(hand) - At(elbow)).Length(), 1.5f, 1e-4f);
            }
    }
}

TEST_F(TwoBoneIKTest, PointsAtTargetsOutOfReach) {
    const struct {
        Vec2 offset;
        float tipDistance; // m from the root: stretched, or folded back on itself
    } cases[] = {{{10.0f, 10.0f}, 3.5f}, {{-6.0f, 0.5f}, 3.5f}, {{0.1f, 0.1f}, 0.5f}};
    for (const auto& c : cases) {
        const Vec2 target = Root() + c.offset;
        // Apply reports false for a target it cannot reach, yet still poses the arm towards it.
        EXPECT_FALSE(TwoBoneIK::Apply(shoulder.transform(), elbow.transform(), hand.transform(), target, 1));
        const Vec2 tip = At(hand) - Root();
        // Stretched, the bones add up to 2 + 1.5 = 3.5. The target at 0.14 is too close, so the
        // arm folds to 2 - 1.5 = 0.5.
        EXPECT_NEAR(tip.Length(), c.tipDistance, 1e-3f);
        EXPECT_NEAR(Dot(tip.Normalized(), c.offset.Normalized()), 1.0f, 1e-5f) << c.offset.x;
    }
    const TwoBoneIK::Solution far = TwoBoneIK::Solve({0, 0}, 1.0f, 1.0f, {0.0f, 5.0f}, -1);
    EXPECT_FALSE(far.reached);
    EXPECT_NEAR(far.rootAngle, 90.0f, 1e-4f);
    // The arm is straight, so an angle relative to the first bone would be 0. Getting 90 shows
    // that midAngle is measured in the same frame as rootAngle.
    EXPECT_NEAR(far.midAngle, 90.0f, 1e-4f);
}

TEST_F(TwoBoneIKTest, WeightBlendsFromTheCurrentPose) {
    const Vec2 target = Root() + Vec2{-1.0f, 2.0f};
    const float rootBefore = shoulder.transform().localAngle();
    const float midBefore = elbow.transform().localAngle();
    // The last argument is the weight; at 0 both angles must stay exactly as they were.
    TwoBoneIK::Apply(shoulder.transform(), elbow.transform(), hand.transform(), target, 1, 0.0f);
    EXPECT_FLOAT_EQ(shoulder.transform().localAngle(), rootBefore);
    EXPECT_FLOAT_EQ(elbow.transform().localAngle(), midBefore);

    TwoBoneIK::Apply(shoulder.transform(), elbow.transform(), hand.transform(), target, 1, 1.0f);
    const float rootFull = DeltaAngle(rootBefore, shoulder.transform().localAngle());
    const float midFull = DeltaAngle(midBefore, elbow.transform().localAngle());
    // The blend starts from the current pose, so the full solve has to be undone first. Otherwise
    // the half-weight run would start at the solution.
    shoulder.transform().SetLocalAngle(rootBefore);
    elbow.transform().SetLocalAngle(midBefore);
    TwoBoneIK::Apply(shoulder.transform(), elbow.transform(), hand.transform(), target, 1, 0.5f);
    EXPECT_NEAR(DeltaAngle(rootBefore, shoulder.transform().localAngle()), rootFull / 2.0f, 1e-3f);
    EXPECT_NEAR(DeltaAngle(midBefore, elbow.transform().localAngle()), midFull / 2.0f, 1e-3f);
}

TEST_F(TwoBoneIKTest, SolverReachesAfterTheAnimationEveryFrame) {
    SceneObject& goal = engine.CreateObject("goal");
    // The goal is not a child of the body, and its offset has length 2.69, well within reach.
    goal.transform().SetPosition({Root().x - 1.0f, Root().y + 2.5f, 0.0f});
    // The solver is added before the Animator, yet it must still run after it in each frame.
    auto* ik = body.AddComponent<IKSolver>();
    ik->root = &shoulder.transform();
    ik->mid = &elbow.transform();
    ik->tip = &hand.transform();
    ik->target = &goal.transform();

    // The animation poses the arm every frame; the solver runs after it.
    auto clip = std::make_shared<AnimationClip>();
    clip->loop = true;
    // Curve paths are relative to the body, which holds the Animator, so the elbow is addressed
    // through its parent.
    clip->AddCurve("shoulder", ClipProperty::Angle, Curve::Linear(0, -40, 1, 40));
    clip->AddCurve("shoulder/elbow", ClipProperty::Angle, Curve::Constant(0, 1, 10));
    auto machine = std::make_shared<AnimatorController>();
    machine->AddLayer("Base");
    machine->AddState(0, "swing", clip);
    ReadContext ctx;
    ASSERT_TRUE(machine->Link(ctx));
    body.AddComponent<Animator>()->SetController(machine);
    for (int frame = 0; frame < 5; ++frame) {
        engine.RunFrame(0.1f);
        EXPECT_LT((At(hand) - At(goal)).Length(), 1e-3f) << frame;
        EXPECT_TRUE(ik->reached());
    }

    // Off, it leaves the animated pose alone until asked to solve.
    ik->SetEnabled(false);
    engine.RunFrame(0.1f);
    // With the solver off, the animation has moved the hand away from the goal again.
    EXPECT_GT((At(hand) - At(goal)).Length(), 0.1f);
    EXPECT_FALSE(ik->UpdateIK());
    // No frame runs in between, so the hand must reach the goal within this call.
    EXPECT_TRUE(ik->EnableAndSolve());
    EXPECT_TRUE(ik->enabled());
    EXPECT_LT((At(hand) - At(goal)).Length(), 1e-3f);
}

TEST_F(TwoBoneIKTest, SolverRefusesABrokenChain) {
    auto* ik = body.AddComponent<IKSolver>();
    // The elbow is the shoulder's child, so the shoulder cannot lie below it. The other references
    // are set, leaving the order as the only cause of refusal.
    ik->root = &elbow.transform(); // upside down
    ik->mid = &shoulder.transform();
    ik->tip = &hand.transform();
    ik->target = &body.transform();
    ik->solveEveryFrame = false;
    EXPECT_FALSE(ik->Solve());
    EXPECT_FALSE(ik->Solve());
    // Two refusals leave one message, so a solver that fails repeatedly does not flood the log.
    EXPECT_EQ(Log::Count("mid must lie below root"), 1);
    // The chain is put right first, so the refusal that follows can only come from the missing
    // target.
    ik->root = &shoulder.transform();
    ik->mid = &elbow.transform();
    ik->target.Reset();
    EXPECT_FALSE(ik->Solve());
}

} // namespace
} // namespace eng
