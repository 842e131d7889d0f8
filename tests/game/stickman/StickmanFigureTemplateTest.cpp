#include "tests/game/stickman/StickmanFixture.h"

#include "engine/core/Log.h"

namespace stickman_testing {
namespace {

// The figure's own state machine has every state and parameter the figure's code plays by name.
TEST(StickmanFigureTemplate, FiguresPlayTheirStateMachineWithEveryNameTheCodeUses) {
    for (const char* figure : {"Stickman/PlayerStickman", "Stickman/EnemyStickman"}) {
        SCOPED_TRACE(figure);
        eng::Log::Clear();
        eng::Engine engine;
        GameLayers::Register();
        eng::SceneObject* source = eng::Resources::Load(figure);
        ASSERT_NE(source, nullptr);
        eng::SceneObject* root = engine.Instantiate(*source, eng::Vec3{}, eng::Rotation{});
        auto* driver = root->GetComponent<StickmanPhysicsAnimation>();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(driver->animationController);
        ASSERT_TRUE(driver->physicsController);
        const eng::SceneObject& twin = driver->animationController->sceneObject();
        const auto* callbacks = twin.GetComponent<StickmanAnimationCallbacks>();
        ASSERT_NE(callbacks, nullptr);
        EXPECT_EQ(callbacks->stickmanPhysicsAnimation.Get(), driver);
        EXPECT_EQ(callbacks->stickmanAnimationController.Get(), driver->animationController.Get());
        EXPECT_EQ(callbacks->stickmanPhysicsController.Get(), driver->physicsController.Get());
        EXPECT_EQ(driver->animationController->animationLimbs.size(), 14u);
        EXPECT_EQ(driver->physicsController->grabLimbs.size(), 2u);

        driver->Initialize();
        const eng::Animator* animator = driver->animationController->animator.Get();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controllerData(), nullptr);
        for (const char* state : {"standing_idle", "run", "jump_from_position_blend", "stunt_stretch_0"})
            EXPECT_TRUE(animator->HasState(state, 0)) << state;
        for (const auto& [value, state] : eng::EnumNames<JointsFrequencyState>::entries)
            EXPECT_TRUE(animator->HasState(state, 1)) << state;
        for (const char* parameter : {"RunSpeed", "JumpFromPositionDirection", "stunt_transition_speed"})
            EXPECT_TRUE(animator->HasParameter(parameter)) << parameter;
        for (int i = 0; i < 100; ++i)
            engine.RunFrame(0.02f);
        for (const eng::LogLine& line : eng::Log::Lines())
            EXPECT_EQ(line.level, eng::LogLevel::Info) << line.text;

        // The two Rock stunts run into each other through their own transition clip.
        StickmanAnimationController& twinController = *driver->animationController;
        twinController.PlayStuntAnimation("stunt_rock_0");
        engine.RunFrame(0.02f);
        twinController.PlayStuntAnimation("stunt_rock_1");
        engine.RunFrame(0.02f);
        EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("stunt_rock_transition_0"));
        EXPECT_FLOAT_EQ(animator->GetFloat("stunt_transition_speed"), 1.0f / 0.3f);
    }
}

} // namespace
} // namespace stickman_testing
