/*
 * Runs the slow-motion service frame by frame and checks its phases, in, hold and out, against the
 * engine's time scale, its sounds and its log. A request starts a routine that measures real time,
 * and each frame run here moves it on by the frame's length. Only one routine runs at a time, so a
 * test must let it end or stop it before the next request can take effect. Stopping is checked
 * both by a direct call and through the game controller's change of level.
 */
#include "game/player/SlowmotionManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/effects/EffectsManager.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr float kDt = 1.0f / 16.0f; // s of real time per frame; exact in binary, so the phase ends are exact

/// A silent engine one frame in (sounds play only once scaled time has begun) with the service made.
class SlowmotionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        slowmotion = SlowmotionManager::instance();
        ASSERT_NE(slowmotion, nullptr);
        engine.RunFrame(kDt);
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    float Scale() const { return engine.time().timeScale(); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame(dt);
    }
    /// Sound players busy with a slow-motion sound (its volume and pitch).
    int SlowmotionSoundsPlaying() const {
        int n = 0;
        // Players are recognised by their settings alone, so the count includes any that still
        // carry this volume and pitch, whichever of the two sounds they were given.
        for (const SoundPlayerInstance* player : engine.FindComponents<SoundPlayerInstance>())
            if (player->audioSource && player->audioSource->volume() == SlowmotionManager::kSoundVolume &&
                player->audioSource->pitch() == SlowmotionManager::kSoundPitch)
                ++n;
        return n;
    }
    static size_t Mentions(const std::string& text) {
        size_t n = 0;
        // The whole line has to match, not a part of it; each match adds 1.
        for (const eng::LogLine& line : eng::Log::Lines())
            n += line.text == text;
        return n;
    }

    // Declared before the engine and so destroyed after it.
    eng::Prefs prefs;
    eng::Engine engine;
    SlowmotionManager* slowmotion = nullptr;
};

TEST_F(SlowmotionManagerTest, FollowsRealTimeInHoldOutAndRestoresTheScaleItFound) {
    // From 0.8 to 0.2: in 0.25 s, hold 0.5 s, out 0.25 s, all real time while scaled time crawls.
    engine.time().SetTimeScale(0.8f);
    // The scale falls by 0.8 - 0.2 = 0.6 over 0.25 s, which is four frames of 1/16 s, so by 0.15
    // per frame: 0.65, 0.5, 0.35, 0.2.
    slowmotion->CreateSlowmotion(SlowmotionParams(0.2f, 0.25f, 0.5f, 0.25f, nullptr));
    EXPECT_TRUE(slowmotion->isRunningSlowmotion);
    EXPECT_EQ(slowmotion->state, SlowmotionState::transitionIn);
    // The request itself leaves the scale alone when there is a transition in; the first step
    // comes with the next frame.
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
    EXPECT_EQ(SlowmotionSoundsPlaying(), 1); // "SlowmotionIn"

    struct Step {
        SlowmotionState state;
        float scale;
        int sounds;
    };
    using S = SlowmotionState;
    // Four frames in, eight held and four out make 16. Frame 12 ends the hold and begins the way
    // out, so it still shows 0.2 but already has the second sound; the sound count stays at 2
    // because the first player still counts.
    const Step expected[] = {
        {S::transitionIn, 0.65f, 1},  {S::transitionIn, 0.5f, 1},   {S::transitionIn, 0.35f, 1}, // 1-3/16 s
        {S::duration, 0.2f, 1},       {S::duration, 0.2f, 1},       {S::duration, 0.2f, 1},      // 4-6/16
        {S::duration, 0.2f, 1},       {S::duration, 0.2f, 1},       {S::duration, 0.2f, 1},      // 7-9/16
        {S::duration, 0.2f, 1},       {S::duration, 0.2f, 1},                                    // 10-11/16
        {S::transitionOut, 0.2f, 2},  {S::transitionOut, 0.35f, 2}, {S::transitionOut, 0.5f, 2}, // 12-14/16
        {S::transitionOut, 0.65f, 2}, {S::none, 0.8f, 2},                                        // 15-16/16
    };
    int frame = 1;
    for (const Step& step : expected) {
        engine.RunFrame(kDt);
        SCOPED_TRACE("frame " + std::to_string(frame++));
        EXPECT_EQ(slowmotion->state, step.state);
        EXPECT_NEAR(Scale(), step.scale, 1e-5f);
        EXPECT_EQ(SlowmotionSoundsPlaying(), step.sounds);
    }
    EXPECT_FALSE(slowmotion->isRunningSlowmotion);
    EXPECT_FALSE(slowmotion->currentSlowmotionRoutine.IsRunning());
    // A few more frames show that nothing goes on changing the scale after the end.
    Frames(3);
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
}

TEST_F(SlowmotionManagerTest, HalfwayThroughAFifthOfASecondInTheScaleIsHalfwayDown) {
    // The scale starts at 1, so one frame of 0.1 s out of 0.2 s gives 1 - 0.9 * 0.5 = 0.55.
    slowmotion->CreateSlowmotion(SlowmotionParams(0.1f, 0.2f, 1.0f, 0.25f, nullptr));
    engine.RunFrame(0.1f);
    EXPECT_NEAR(Scale(), 0.55f, 1e-5f);
}

TEST_F(SlowmotionManagerTest, ASecondRequestIsDroppedButItsParametersAreKept) {
    // Each phase lasts four frames, so the hold begins at frame 4 and the whole ends at frame 12.
    // The frame counts below add up to that: 2 + 2 + 8.
    slowmotion->CreateSlowmotion(SlowmotionParams(0.2f, 0.25f, 0.25f, 0.25f, nullptr));
    Frames(2);
    slowmotion->CreateSlowmotion(SlowmotionParams(0.5f, 0.0f, 5.0f, 0.0f, nullptr));
    EXPECT_EQ(Mentions("Can't start new slowmotion before completing previous!"), 1u);
    // The saved parameters show the latest request, even one that was refused, and so need not
    // describe the slow motion that is running.
    EXPECT_FLOAT_EQ(slowmotion->savedParams.targetTimeScaleValue, 0.5f);
    EXPECT_FLOAT_EQ(slowmotion->savedParams.targetTimeScaleDuration, 5.0f);

    // The first one goes on with its own values and ends on time.
    Frames(2);
    EXPECT_EQ(slowmotion->state, SlowmotionState::duration);
    EXPECT_NEAR(Scale(), 0.2f, 1e-6f);
    Frames(8);
    EXPECT_EQ(slowmotion->state, SlowmotionState::none);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    // Once it has ended, the next request runs.
    slowmotion->CreateSlowmotion(SlowmotionParams(0.5f, 0.0f, 5.0f, 0.0f, nullptr));
    // With no time for the transition in, the target scale and the hold are reached inside the
    // call, before any frame runs.
    EXPECT_EQ(slowmotion->state, SlowmotionState::duration);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    EXPECT_EQ(Mentions("Can't start new slowmotion before completing previous!"), 1u);
}

TEST_F(SlowmotionManagerTest, TheHoldEndsByTimeOrByItsCondition) {
    // Set to true while the last row runs and never set back, so a row added after that one would
    // find its condition already met.
    bool chosen = false;
    struct Case {
        const char* what;
        float hold; // s
        std::function<bool()> condition;
        SlowmotionState atEndOfIn; // in the frame the transition in ends
        SlowmotionState nextFrame;
    };
    using S = SlowmotionState;
    // A condition replaces the hold time: 100 s does not delay the second to last row, and 0 s
    // does not end the last one. It is first acted on a frame after the hold begins, while a hold
    // of 0 s without a condition is skipped within the same frame.
    const Case cases[] = {
        {"no hold, no condition: straight out", 0.0f, nullptr, S::transitionOut, S::transitionOut},
        {"timed hold of one frame", kDt, nullptr, S::duration, S::transitionOut},
        {"condition already true: out a frame later", 100.0f, [] { return true; }, S::duration,
         S::transitionOut},
        {"condition false: the hold time is ignored", 0.0f, [&chosen] { return chosen; }, S::duration,
         S::duration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slowmotion->CreateSlowmotion(SlowmotionParams(0.1f, 2 * kDt, c.hold, 4 * kDt, c.condition));
        // The type is not passed in; it follows from whether a condition was given.
        EXPECT_EQ(slowmotion->savedParams.type(),
                  c.condition ? SlowmotionType::eventControlled : SlowmotionType::constant);
        Frames(1);
        EXPECT_EQ(slowmotion->state, S::transitionIn);
        Frames(1);
        EXPECT_EQ(slowmotion->state, c.atEndOfIn);
        Frames(1);
        EXPECT_EQ(slowmotion->state, c.nextFrame);
        if (c.nextFrame == S::duration) {
            // Thirty frames are far beyond the hold time of 0, so just the condition can be
            // keeping the slow motion here.
            Frames(30);
            EXPECT_EQ(slowmotion->state, S::duration);
            chosen = true;
            Frames(1);
            EXPECT_EQ(slowmotion->state, S::transitionOut);
        }
        // The way out takes four frames, so six are enough for each row. It has to be over before
        // the next row, whose request would otherwise be dropped.
        Frames(6);
        EXPECT_EQ(slowmotion->state, S::none);
        EXPECT_FLOAT_EQ(Scale(), 1.0f);
    }
}

TEST_F(SlowmotionManagerTest, StoppingEndsAtScaleOneAtOnceAndOnlyWhenOneRuns) {
    engine.time().SetTimeScale(0.5f);
    slowmotion->StopSlowmotion(); // nothing runs: someone else's time scale stays
    EXPECT_FLOAT_EQ(Scale(), 0.5f);

    slowmotion->CreateSlowmotion(SlowmotionParams(0.1f, 0.25f, 1.0f, 0.25f, nullptr));
    Frames(2);
    ASSERT_EQ(slowmotion->state, SlowmotionState::transitionIn);
    slowmotion->StopSlowmotion();
    // A normal end goes back to the scale that was found, but a stop always sets 1.
    EXPECT_FLOAT_EQ(Scale(), 1.0f); // not the 0.5 it found
    EXPECT_EQ(slowmotion->state, SlowmotionState::none);
    EXPECT_FALSE(slowmotion->isRunningSlowmotion);
    EXPECT_FALSE(slowmotion->currentSlowmotionRoutine.IsRunning());
    // If the stopped routine were still alive, it would lower the scale again during these frames.
    Frames(10);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_EQ(SlowmotionSoundsPlaying(), 1); // no "SlowmotionOut"

    // The controller stops it before every scene change.
    slowmotion->CreateSlowmotion(SlowmotionParams(0.1f, 0.0f, 0.0f, 0.5f, [] { return false; }));
    ASSERT_EQ(slowmotion->state, SlowmotionState::duration);
    // This loader just records the name and reports success, so changing level loads no scene.
    engine.SetSceneLoader([](eng::Engine& e, const std::string& name) {
        e.SetActiveSceneName(name);
        return true;
    });
    engine.SetActiveSceneName("Parkour_2");
    GameEvents::UnregisterAllEvents();
    auto* gc = engine.CreateObject("controller").AddComponent<GameControllerBase>();
    gc->NextLevel();
    // Checked without running a frame: the slow motion has to be over by the time NextLevel
    // returns.
    EXPECT_EQ(slowmotion->state, SlowmotionState::none);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

} // namespace
