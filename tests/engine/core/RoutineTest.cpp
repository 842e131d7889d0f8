/*
 * Tests routines, coroutines that a component starts and the engine's frames resume. Small
 * routines, mostly with one kind of wait each, write to a trace or a counter that belongs to the
 * test, and the fixture runs whole frames of 1/60 s. The code up to the first wait runs inside
 * StartRoutine; the rest runs at the point of a frame that the wait names. The "late" entries of
 * Owner show where in the frame that is.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

struct Owner : Component {
    std::vector<std::string> trace;
    void OnLateUpdate() override { trace.push_back("late"); }
};

class RoutineTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after the engine because it is created from it; swapping the two would use an
    // engine not yet built.
    Owner* owner = engine.CreateObject("owner").AddComponent<Owner>();
    static constexpr float kFrame = 1.0f / 60.0f;
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
    }
};

// The trace is held by reference across the waits, so it must outlive the routine.
Routine Steps(std::vector<std::string>& trace) {
    trace.push_back("first");
    co_await NextFrame{};
    trace.push_back("second");
    co_await NextFrame{};
    trace.push_back("third");
}

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOncePerFrame) {
    auto handle = owner->StartRoutine(Steps(owner->trace));
    EXPECT_EQ(owner->trace, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(handle.IsRunning());
    Frames(1);
    // "second" comes before "late": a NextFrame wait resumes ahead of OnLateUpdate.
    EXPECT_EQ(owner->trace, (std::vector<std::string>{"first", "second", "late"}));
    Frames(1);
    EXPECT_FALSE(handle.IsRunning());
}

Routine Timed(int& fired, float seconds, bool real) {
    if (real) co_await WaitRealtime{seconds};
    else co_await WaitSeconds{seconds};
    ++fired;
}

TEST_F(RoutineTest, ScaledWaitsFreezeAtTimeScaleZeroRealWaitsDoNot) {
    int scaled = 0, real = 0;
    owner->StartRoutine(Timed(scaled, 0.5f, false));
    owner->StartRoutine(Timed(real, 0.5f, true));
    engine.time().SetTimeScale(0.0f);
    // 40 frames are 0.67 s of real time, past the 0.5 s wait, while scaled time stands still.
    Frames(40);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    engine.time().SetTimeScale(1.0f);
    // 29 frames give 0.483 s and two more give 0.517 s. The count steps over frame 30, where
    // rounding could decide whether 0.5 s has been reached.
    Frames(29);
    EXPECT_EQ(scaled, 0);
    Frames(2);
    EXPECT_EQ(scaled, 1);
}

Routine EndOfFrameStep(std::vector<std::string>& trace) {
    co_await EndOfFrame{};
    trace.push_back("end");
}

Routine PhysicsStep(int& steps) {
    co_await EndOfPhysicsStep{};
    ++steps;
}

TEST_F(RoutineTest, EndOfFrameAndPhysicsStepWaits) {
    owner->StartRoutine(EndOfFrameStep(owner->trace));
    Frames(1);
    EXPECT_EQ(owner->trace, (std::vector<std::string>{"late", "end"}));

    int steps = 0;
    engine.time().SetFixedDeltaTime(0.1f);
    owner->StartRoutine(PhysicsStep(steps));
    Frames(4); // 0.083 s owed with the frame before: no physics step yet
    EXPECT_EQ(steps, 0);
    // Seven frames in all make 0.117 s, enough for one step of 0.1 s.
    Frames(2);
    EXPECT_EQ(steps, 1);
}

Routine Until(std::function<bool()> pred, int& done) {
    co_await WaitUntil{std::move(pred)};
    ++done;
}

Routine Child(std::vector<std::string>& trace) {
    trace.push_back("child");
    co_await NextFrame{};
    trace.push_back("child done");
}

Routine Parent(std::vector<std::string>& trace) {
    co_await Child(trace);
    trace.push_back("parent");
}

Routine Instant() { co_return; }

Routine ParentOfInstant(std::vector<std::string>& trace) {
    co_await Instant();
    trace.push_back("parent");
}

TEST_F(RoutineTest, WaitsForConditionsAndOtherRoutines) {
    int done = 0;
    bool flag = false;
    // The condition captures flag by reference, so a plain assignment is enough to let the routine
    // go on at its next check.
    owner->StartRoutine(Until([&] { return flag; }, done));
    Frames(3);
    EXPECT_EQ(done, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(done, 1);

    std::vector<std::string> trace;
    owner->StartRoutine(Parent(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"child"}));
    Frames(1);
    // The parent resumes in the same frame in which its child ends, with no extra frame between
    // them.
    EXPECT_EQ(trace, (std::vector<std::string>{"child", "child done", "parent"}));

    trace.clear();
    owner->StartRoutine(ParentOfInstant(trace));
    // A child that never suspends costs no frame: the parent is through before StartRoutine
    // returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent"}));
}

Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame{};
    }
}

Routine StopsItself(Owner& owner, int& ticks) {
    ++ticks;
    // Stops the routine from within its own code. It still runs on to the next co_await, so its
    // frame must not be freed before that; after that it is never resumed.
    owner.StopAllRoutines();
    co_await NextFrame{};
    ++ticks;
}

TEST_F(RoutineTest, CancelRules) {
    struct Case {
        const char* name;
        std::function<void(Engine&, Owner&, RoutineHandle&)> cancel;
    };
    const std::vector<Case> cases = {
        {"handle", [](Engine&, Owner&, RoutineHandle& h) { h.Stop(); }},
        {"stop all", [](Engine&, Owner& o, RoutineHandle&) { o.StopAllRoutines(); }},
        {"disable owner", [](Engine&, Owner& o, RoutineHandle&) { o.SetEnabled(false); }},
        {"deactivate object", [](Engine&, Owner& o, RoutineHandle&) { o.sceneObject().SetActive(false); }},
        {"destroy owner", [](Engine& e, Owner& o, RoutineHandle&) { e.Destroy(o.sceneObject()); }},
    };
    for (const Case& c : cases) {
        // Each case gets a new owner, since some of them leave it disabled or destroyed.
        Owner* o = engine.CreateObject(c.name).AddComponent<Owner>();
        int ticks = 0;
        RoutineHandle h = o->StartRoutine(Forever(ticks));
        Frames(2);
        // One tick from the start itself and one from each of the two frames.
        EXPECT_EQ(ticks, 3) << c.name;
        c.cancel(engine, *o, h);
        Frames(3);
        EXPECT_EQ(ticks, 3) << c.name;
        // The handle must still answer after its owner is destroyed.
        EXPECT_FALSE(h.IsRunning()) << c.name;
    }
    int ticks = 0;
    owner->StartRoutine(StopsItself(*owner, ticks));
    Frames(2);
    EXPECT_EQ(ticks, 1);
}

struct StartsOnCreate : Component {
    int ticks = 0;
    // Starts a routine before the component's OnEnable has run, which must not count as an
    // inactive owner.
    void OnCreate() override { StartRoutine(Forever(ticks)); }
};

TEST_F(RoutineTest, RoutinesMayStartOnCreation) {
    auto* c = engine.CreateObject("c").AddComponent<StartsOnCreate>();
    EXPECT_EQ(c->ticks, 1);
    Frames(2);
    EXPECT_EQ(c->ticks, 3);
}

TEST_F(RoutineTest, InactiveOwnerCannotStartRoutines) {
    int ticks = 0;
    owner->SetEnabled(false);
    // Calling Forever runs none of its body; that is left to StartRoutine. A refused start
    // therefore leaves ticks at 0 and returns a handle that is not running.
    EXPECT_FALSE(owner->StartRoutine(Forever(ticks)).IsRunning());
    EXPECT_EQ(ticks, 0);
}

} // namespace
} // namespace eng
