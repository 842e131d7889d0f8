/*
 * Loads the RagdollLab scene into a bare engine, runs it for ten simulated seconds and checks that
 * every limb of the figure lies nearly still near the ground, with no error logged on the way.
 */
#include "tests/game/stickman/StickmanFixture.h"

#include <cmath>

namespace stickman_testing {
namespace {

TEST(RagdollLab, FigureDroppedInTheLabComesToRestOnTheGround) {
    eng::Log::Clear();
    eng::Engine engine;
    eng::InstallSceneLoader(engine);
    ASSERT_TRUE(engine.LoadSceneNow("RagdollLab"));
    eng::SceneObject* figure = engine.FindObject("figure");
    ASSERT_NE(figure, nullptr);
    const auto* controller = figure->GetComponent<StickmanPhysicsController>();
    ASSERT_NE(controller, nullptr);
    // The count is fixed first because the checks below walk this list, and a shorter one would
    // pass with fewer limbs looked at.
    ASSERT_EQ(controller->physicsLimbs.size(), 14u);
    for (int i = 0; i < 600; ++i)
        engine.RunFrame(1.0f / 60.0f);
    for (const auto& limb : controller->physicsLimbs) {
        SCOPED_TRACE(limb->GetLimbName());
        const eng::Vec2 p = limb->rb->position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_GT(p.y, -0.05f); // on the ground, not through it
        EXPECT_LT(p.y, 2.0f);   // fallen from 10 m
        EXPECT_LT(std::abs(p.x), 6.0f);
        EXPECT_LT(limb->rb->velocity().Length(), 0.5f);
    }
    // This covers scene loading as well as the run, since the log was last cleared before the
    // engine was made.
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
}

} // namespace
} // namespace stickman_testing
