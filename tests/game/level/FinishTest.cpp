/*
 * Sends balls at a finish and reads from a recording controller how often the finish was reached
 * and whether the level was won. The finish reports a touch by a masked layer even after the win,
 * while the controller sets the result only once, so calls and wins are counted apart. The
 * controller is created before the finish starts, because the kind of level decides whether the
 * finish stays switched on.
 */
#include "game/level/Finish.h"

#include "engine/assets/Resources.h"
#include "tests/game/level/LevelFixture.h"

namespace level_testing {
namespace {

class FinishTest : public LevelTest {
protected:
    /// A controller of `kind` and a 2 m finish at the origin with a solid or a trigger collider.
    Finish& Level(GameType kind, bool trigger) {
        controller = &Controller<RecordingController>();
        controller->kind = kind;
        eng::SceneObject& pad = Object("finish", {0.0f, 0.0f}, GameLayers::ground);
        Box(pad, {2.0f, 2.0f}, trigger);
        Finish* finish = pad.AddComponent<Finish>();
        finish->playerMask = eng::LayerMask(1u << GameLayers::playerLimbs);
        // The finish starts in this step; in a killer level it is already switched off when this
        // returns.
        Steps(1);
        return *finish;
    }
    /// Sends a ball of `layer` at the finish from the left.
    void Throw(int layer, float y = 0.0f) {
        eng::RigidBody& ball = Ball("ball", {-3.0f, y}, layer);
        ball.SetVelocity({8.0f, 0.0f});
        Steps(30);
    }

    RecordingController* controller = nullptr;
};

TEST_F(FinishTest, FirstTouchOfThePlayerWinsTheParkourLevel) {
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger finish" : "solid finish");
        Level(GameType::parkour, trigger);
        Throw(GameLayers::props);
        EXPECT_EQ(controller->finishCalls, 0);
        // Earlier balls are left in the scene, so each comes at its own height: this one spans y
        // 0.5 to 1, clear of the prop at -0.25 to 0.25.
        Throw(GameLayers::playerLimbs, 0.75f);
        EXPECT_EQ(controller->finishCalls, 1);
        EXPECT_EQ(controller->wins, 1);
        Throw(GameLayers::playerLimbs, -0.75f); // a second limb arrives: the level was already won
        EXPECT_EQ(controller->finishCalls, 2);
        EXPECT_EQ(controller->wins, 1);
        EXPECT_EQ(controller->GetGameResult(), GameResult::win);
        // The controller goes as well, so the second round counts from zero with a new one.
        for (eng::SceneObject* root : engine.RootObjects())
            engine.Destroy(*root);
        Steps(1);
    }
}

TEST_F(FinishTest, KillerLevelSwitchesTheFinishOffAtStart) {
    Finish& finish = Level(GameType::killer, false);
    EXPECT_FALSE(finish.sceneObject().activeSelf());
    Throw(GameLayers::playerLimbs);
    EXPECT_EQ(controller->finishCalls, 0);
}

TEST_F(FinishTest, ReachFinishFromACallListSkipsTheLayerTest) {
    Finish& finish = Level(GameType::parkour, true);
    eng::PersistentCall call;
    call.target = &finish.sceneObject();
    call.component = "Finish";
    call.operation = "ReachFinish";
    // Nothing has touched the pad, so the win can come only from the call.
    EXPECT_TRUE(call.Invoke());
    EXPECT_EQ(controller->wins, 1);
}

TEST_F(FinishTest, TemplateFinishAnswersThePlayersLimbs) {
    // Its kind stays at the default, parkour, so the finish is not switched off.
    controller = &Controller<RecordingController>();
    eng::SceneObject* original = eng::Resources::Load("Level/Finish");
    ASSERT_TRUE(original);
    eng::SceneObject* pad = engine.Instantiate(*original, eng::Vec3{0.0f, 0.0f, 0.0f}, eng::Rotation{});
    ASSERT_TRUE(pad);
    ASSERT_TRUE(pad->GetComponent<Finish>());
    EXPECT_TRUE(pad->GetComponent<Finish>()->playerMask.Contains(GameLayers::playerLimbs));
    EXPECT_FALSE(pad->GetComponent<Finish>()->playerMask.Contains(GameLayers::enemyLimbs));
    Steps(1);
    Throw(GameLayers::enemyLimbs, 1.0f);
    EXPECT_EQ(controller->finishCalls, 0);
    Throw(GameLayers::playerLimbs, 2.0f); // through the volume above the pad
    EXPECT_EQ(controller->wins, 1);
}

} // namespace
} // namespace level_testing
