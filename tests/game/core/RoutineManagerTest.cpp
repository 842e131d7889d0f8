/*
 * Checks delayed actions and loops by stepping an engine by hand, 1/60 s a frame, and looking at
 * counters that the actions raise. Delays come in frames, scaled seconds or real seconds, and the
 * routines run either on the shared RoutineManager or on a component given by the caller.
 */
#include <gtest/gtest.h>

#include "game/core/RoutineManager.h"

namespace {

class RoutineManagerTest : public ::testing::Test {
protected:
    // Declared before `rm`, since members are built in this order and the manager is fetched only
    // once the engine exists.
    eng::Engine engine;
    RoutineManager& rm = *RoutineManager::instance();
    void Frame() { engine.RunFrame(1.0f / 60.0f); }
};

// The type of the delay picks its unit: a long counts frames, a float counts seconds.
TEST_F(RoutineManagerTest, FrameDelays) {
    int zero = 0, one = 0;
    rm.RunAction([&] { ++zero; }, 0L);
    EXPECT_EQ(zero, 1); // inside the call
    rm.RunAction([&] { ++one; }, 1L);
    EXPECT_EQ(one, 0);
    Frame();
    EXPECT_EQ(one, 1);
    rm.RunAction(nullptr, 0L); // a missing action is skipped
}

TEST_F(RoutineManagerTest, ScaledAndRealDelaysAndStopAll) {
    int scaled = 0, real = 0, cancelled = 0;
    engine.time().SetTimeScale(0.0f);
    rm.RunAction([&] { ++scaled; }, 0.5f);
    rm.RunActionNonDeltaTime([&] { ++real; }, 0.5f);
    // 40 frames are about 0.67 s, enough for a 0.5 s delay, yet at time scale 0 only the real-time
    // one runs out.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    engine.time().SetTimeScale(1.0f);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(scaled, 1);

    rm.RunAction([&] { ++cancelled; }, 0.2f);
    rm.StopAllRoutines();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(cancelled, 0);
}

// Wraps a loop so that its end can be seen. `finished` is a reference and must outlive the
// routine.
eng::Routine RunLoop(eng::Routine loop, bool& finished) {
    co_await std::move(loop);
    finished = true;
}

// The action sees each value before it is stepped: 0.75 is still passed on, 1.0 fails the comparer
// and ends the loop.
TEST_F(RoutineManagerTest, WhileLoopStepsUntilTheComparerFails) {
    std::vector<float> seen;
    bool finished = false;
    rm.StartRoutine(RunLoop(RoutineManager::whileLoop(
                                0.0f, [](float p) { return p < 1.0f; }, [](float p) { return p + 0.25f; },
                                [&](float p) { seen.push_back(p); }),
                            finished));
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(finished);

    bool ran = false;
    finished = false;
    rm.StartRoutine(RunLoop(RoutineManager::whileLoop(
                                5.0f, [](float p) { return p < 1.0f; }, [](float p) { return p; },
                                [&](float) { ran = true; }),
                            finished));
    // No frame has run: a loop whose start value fails ends inside StartRoutine.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ran);
}

TEST_F(RoutineManagerTest, MCFuncExtRunsOnTheGivenComponent) {
    auto* owner = engine.CreateObject("o").AddComponent<eng::Component>();
    int ticks = 0, scaled = 0, real = 0;
    MCFuncExt::Wait(*owner, [&] { ++ticks; }, 0);
    EXPECT_EQ(ticks, 1);
    MCFuncExt::Wait(*owner, [&] { ++ticks; }, 2);
    MCFuncExt::Wait(*owner, [&] { ++scaled; }, 0.1f);
    MCFuncExt::WaitRealtime(*owner, [&] { ++real; }, 0.1f);
    Frame();
    EXPECT_EQ(ticks, 1);
    Frame();
    EXPECT_EQ(ticks, 2);
    // Only about 0.03 s have passed, so both 0.1 s waits are still pending and get cancelled.
    owner->SetEnabled(false); // the owner's routines die with it
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(scaled + real, 0);
}

} // namespace
