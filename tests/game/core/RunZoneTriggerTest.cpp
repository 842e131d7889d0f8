#include "game/core/RunZoneTrigger.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/player/InputManager.h"
#include "game/player/SlowmotionManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

/// Holds one of the two jump-direction buttons: every frame, like the in-game display.
class HeldDirectionButton : public eng::Component {
    FLIPFALL_COMPONENT(HeldDirectionButton, eng::Component)
public:
    eng::Ref<RunZoneTrigger> zone;
    int direction = 0;         // +1 right, -1 left, 0 released
    double heldScaledTime = 0; // s of scaled time it was held

    void OnUpdate() override {
        if (direction == 0 || !zone) return;
        zone->GetJumpDirectionRotation(direction);
        heldScaledTime += engine().time().deltaTime();
    }
};

struct SentJump {
    JumpEventParams params;
    double realtime; // s
};

/// A run zone between x = 0 and x = 4 with its arrow, and two feet that the test walks by hand.
class RunZoneTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f; // s of real time per frame

    void SetUp() override {
        eng::Log::Clear();
        eng::Prefs::SetCurrent(&prefs);
        GameEvents::UnregisterAllEvents();
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        engine.time().SetFixedDeltaTime(0.02f);

        eng::SceneObject& root = engine.CreateObject("RunZone");
        zone = root.AddComponent<RunZoneTrigger>();
        zone->zoneStart = &engine.CreateObject("zoneStart", &root).transform();
        zone->zoneEnd = &engine.CreateObject("zoneEnd", &root).transform();
        zone->zoneEnd->SetPosition({4.0f, 0.0f, 0.0f});
        eng::SceneObject& arrowRoot = engine.CreateObject("arrow", &root);
        arrow = arrowRoot.AddComponent<RunJumpDirectionArrow>();
        eng::SceneObject& arrowObject = engine.CreateObject("arrowObject", &arrowRoot);
        arrowObject.SetActive(false);
        arrow->arrowObject = &arrowObject.transform();
        zone->runJumpDirectionArrow = arrow;

        rightFoot = &engine.CreateObject("rleg3").transform();
        leftFoot = &engine.CreateObject("lleg3").transform();
        zone->detectionTargets = {eng::Ref<eng::Transform>(rightFoot), eng::Ref<eng::Transform>(leftFoot)};
        zone->LevelReset();
        Feet(-2.0f, -2.5f);

        button = engine.CreateObject("buttons").AddComponent<HeldDirectionButton>();
        button->zone = zone;
        InputManager::instance()->OnRunJumpInputEvent.Add(
            [this](JumpEventParams p) {
                jumps.push_back({p, engine.time().realtime()});
            },
            zone);
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    void Feet(float right, float left) {
        rightFoot->SetPosition({right, 0.3f, 0.0f});
        leftFoot->SetPosition({left, 0.1f, 0.0f});
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kFrame);
    }
    /// Frames until the slow motion is over (or a limit of real time has passed).
    void UntilSlowmotionEnds(double limit = 10.0) {
        const double end = engine.time().realtime() + limit;
        while (SlowmotionManager::instance()->isRunningSlowmotion && engine.time().realtime() < end)
            Frames(1);
    }
    /// Starts the run and brings the right foot into the zone; returns the real time of that frame.
    double RunIntoZone() {
        GameEvents::TriggerEvent(GameEvent::on_start_motion);
        Frames(2);
        EXPECT_EQ(zone->state, RunZoneTrigger::RunZoneState::motion_started);
        Feet(0.5f, -0.5f);
        Frames(1);
        EXPECT_EQ(zone->state, RunZoneTrigger::RunZoneState::zone_entered);
        return engine.time().realtime();
    }
    static float AngleOf(const JumpEventParams& p) {
        return std::atan2(p.jumpDirection.y, p.jumpDirection.x) * eng::kRad2Deg;
    }

    eng::Prefs prefs;
    eng::Engine engine;
    RunZoneTrigger* zone = nullptr;
    RunJumpDirectionArrow* arrow = nullptr;
    eng::Transform* rightFoot = nullptr;
    eng::Transform* leftFoot = nullptr;
    HeldDirectionButton* button = nullptr;
    std::vector<SentJump> jumps;
};

using State = RunZoneTrigger::RunZoneState;

TEST_F(RunZoneTest, FeetThatPassedTheZoneJumpByThemselves) {
    Feet(1.0f, 2.0f); // inside before the run starts: nobody is watching yet
    Frames(3);
    EXPECT_EQ(zone->state, State::none);
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    Feet(-2.0f, -2.5f);

    RunIntoZone();
    EXPECT_FLOAT_EQ(zone->targetDirectionAngle, 30.0f);
    EXPECT_FALSE(arrow->arrowObject->sceneObject().activeSelf()); // the frame after entering draws it
    Frames(1);
    EXPECT_TRUE(zone->detectedTargets[0]);
    EXPECT_FALSE(zone->detectedTargets[1]);
    EXPECT_TRUE(arrow->arrowObject->sceneObject().activeSelf());
    Frames(20); // the slow motion is holding at 0.1 now
    EXPECT_NEAR(engine.time().timeScale(), 0.1f, 1e-6f);

    Feet(4.5f, 2.0f); // the right foot is already past the end, the left one comes in
    Frames(1);
    EXPECT_EQ(zone->state, State::zone_all_detected);
    Frames(10);
    EXPECT_TRUE(jumps.empty()); // one foot still inside

    Feet(5.0f, 4.5f);
    Frames(1);
    EXPECT_EQ(zone->state, State::zone_left);
    ASSERT_EQ(jumps.size(), 1u); // at the first poll after both left
    EXPECT_NEAR(AngleOf(jumps[0].params), 30.0f, 1e-3f);
    EXPECT_NEAR(jumps[0].params.jumpDirection.Length(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(jumps[0].params.jumpForce, 1.0f);
    EXPECT_FALSE(arrow->arrowObject->sceneObject().activeSelf());

    UntilSlowmotionEnds();
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f);
    Frames(20);
    EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(RunZoneTest, OnlyOneFootThroughTheZoneNeverJumpsByItself) {
    RunIntoZone();
    Feet(5.0f, -0.5f); // the left foot never got in
    Frames(30);
    EXPECT_EQ(zone->state, State::zone_entered);
    EXPECT_TRUE(jumps.empty());
}

TEST_F(RunZoneTest, JumpPressedDuringTheFadeInGoesAtTheFirstPoll) {
    const double entered = RunIntoZone();
    Frames(1);
    EXPECT_EQ(SlowmotionManager::instance()->state, SlowmotionState::transitionIn);
    zone->GetJumpInput();
    Frames(3);
    EXPECT_TRUE(jumps.empty()); // still fading in: nobody polls yet
    Frames(20);
    ASSERT_EQ(jumps.size(), 1u);
    // The hold is polled from the first frame after the 0.2 s fade-in (frames are 20 ms here).
    EXPECT_GE(jumps[0].realtime - entered, 0.2 - 1e-6);
    EXPECT_LE(jumps[0].realtime - entered, 0.2 + 2 * kFrame + 1e-6);
    EXPECT_NEAR(AngleOf(jumps[0].params), 30.0f, 1e-3f);
    EXPECT_EQ(zone->state, State::zone_left);
}

struct HoldCase {
    int direction;
    double seconds; // of scaled time
    float expected; // degrees
};

TEST_F(RunZoneTest, HeldButtonsTurnTheAimWithinItsLimits) {
    const std::vector<HoldCase> cases{
        {+1, 2.0, 20.0f}, // the right button lowers the angle, 5 degrees per second
        {-1, 2.0, 40.0f},
        {-1, 20.0, 80.0f},
        {+1, 40.0, -30.0f},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        zone->targetDirectionAngle = 30.0f;
        button->heldScaledTime = 0.0;
        button->direction = c.direction;
        while (button->heldScaledTime < c.seconds - 1e-6)
            Frames(1);
        button->direction = 0;
        EXPECT_NEAR(button->heldScaledTime, c.seconds, 1e-4);
        EXPECT_NEAR(zone->targetDirectionAngle, c.expected, 1e-3f);
    }
}

TEST_F(RunZoneTest, ReleasedDirectionControlJumpsAlongTheHeldAim) {
    RunIntoZone();
    button->direction = +1; // held through the slow motion: 2 s of scaled time are 20 s of real time
    while (button->heldScaledTime < 2.0 - 1e-6)
        Frames(1);
    button->direction = 0;
    EXPECT_NEAR(zone->targetDirectionAngle, 30.0f - 5.0f * float(button->heldScaledTime), 1e-3f);
    EXPECT_NEAR(zone->targetDirectionAngle, 20.0f, 0.02f); // the last frame overshoots 2 s by < 2 ms
    Frames(1);
    EXPECT_NEAR(zone->currentDirectionAngle, 20.0f, 0.05f);
    const float shown = arrow->arrowObject->rotation().degrees;
    EXPECT_NEAR(eng::DeltaAngle(shown, 20.0f), 0.0f, 0.05f);
    EXPECT_TRUE(jumps.empty());

    zone->OnJumpDirectionChoose(0.95f); // the control's own progress is not the aim
    Frames(1);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_NEAR(AngleOf(jumps[0].params), zone->currentDirectionAngle, 1e-3f);
    EXPECT_NEAR(AngleOf(jumps[0].params), 20.0f, 0.05f);
}

struct DetectCase {
    float right, left;
    int inside;
};

TEST_F(RunZoneTest, OnlyFeetStrictlyBetweenTheMarkersAreInside) {
    const std::vector<DetectCase> cases{
        {0.0f, 4.0f, 0},  {-0.001f, 4.001f, 0}, {0.001f, 3.999f, 2},
        {2.0f, -1.0f, 1}, {-1.0f, 2.0f, 1},     {10.0f, -10.0f, 0},
    };
    for (const DetectCase& c : cases) {
        Feet(c.right, c.left);
        EXPECT_EQ(zone->GetDetectedTargets(), c.inside) << c.right << ", " << c.left;
    }
    // A foot standing on the start marker does not start the slow motion.
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    Feet(0.0f, 0.0f);
    Frames(5);
    EXPECT_EQ(zone->state, State::motion_started);
}

TEST_F(RunZoneTest, SoftRestartKeepsTheStateAndForgetsTheJumpRequest) {
    eng::SceneObject& controllerObject = engine.CreateObject("controller");
    GameControllerBase* controller = controllerObject.AddComponent<GameControllerBase>();
    RunIntoZone();
    Feet(1.0f, 0.5f);
    Frames(1);
    EXPECT_EQ(zone->state, State::zone_all_detected);
    zone->GetJumpInput(); // pressed, then the level restarts before the slow motion polls

    controller->RestartLevel();
    EXPECT_EQ(zone->state, State::zone_all_detected);
    EXPECT_FALSE(zone->forcedSlowmotionStop);
    ASSERT_EQ(zone->detectedTargets.size(), 2u);
    EXPECT_FALSE(zone->detectedTargets[0] || zone->detectedTargets[1]);
    ASSERT_EQ(zone->detectionTargets.size(), 2u); // no player here: the feet given stay
    EXPECT_EQ(zone->detectionTargets[0].Get(), rightFoot);

    Frames(20);
    EXPECT_TRUE(jumps.empty());
    EXPECT_EQ(zone->state, State::zone_all_detected);

    // The next run takes it up again.
    SlowmotionManager::instance()->StopSlowmotion();
    Feet(-2.0f, -2.5f);
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_EQ(zone->state, State::motion_started);
    Feet(0.5f, 0.2f);
    Frames(1);
    EXPECT_EQ(zone->state, State::zone_entered);
    EXPECT_TRUE(SlowmotionManager::instance()->isRunningSlowmotion);
}

TEST(RunZoneSmoothDamp, ReachesTheTargetWithoutOvershootAndStandsStillWithoutTime) {
    float velocity = 0.0f;
    float value = 0.0f;
    float previous = value;
    for (int i = 0; i < 200; ++i) {
        value = eng::SmoothDamp(value, 10.0f, velocity, 0.3f, 0.02f);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    // About 0.3 s to get most of the way there, as a critically damped spring does.
    velocity = 0.0f;
    value = 0.0f;
    for (int i = 0; i < 15; ++i)
        value = eng::SmoothDamp(value, 10.0f, velocity, 0.3f, 0.02f);
    EXPECT_GT(value, 5.0f);
    EXPECT_LT(value, 9.5f);

    velocity = 3.0f;
    EXPECT_EQ(eng::SmoothDamp(4.0f, 10.0f, velocity, 0.0f, 0.0f), 4.0f);
    EXPECT_FALSE(std::isnan(velocity));
}

} // namespace

FLIPFALL_REGISTER_COMPONENT(HeldDirectionButton);
