/*
 * Checks the Animator on controllers built in code: poses, cross-fades, transitions, parameters,
 * blend trees, events, layers, motion and speed. The fixture owns an engine with a small figure; a
 * test builds clips, links them into a controller with Machine, installs it with Play and mostly
 * steps time by calling Update itself, which keeps the numbers exact. Clips write to transforms
 * and to a test component's fields, and events land in a receiver that records them. The global
 * allocation functions are replaced for the whole program, so that one test can count allocations
 * during updates.
 */
#include "engine/animation/Animator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

// Counts heap allocations while a test asks for it: the per-frame path must allocate nothing.
namespace {
// Switches counting on. It is atomic, as is the counter, because operator new can be called from
// any thread in the program.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
} // namespace

// Every plain form is replaced, so that all of them pair with the same free().
namespace {
// Shared by the four new operators below. It returns null on failure and leaves it to the caller
// whether to throw.
void* CountedAllocation(std::size_t size) noexcept {
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation, so a request for zero
    // bytes takes one.
    return std::malloc(size ? size : 1);
}
} // namespace

// The replaced global allocation functions pair malloc with free on purpose; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    // The throwing forms may not return null, so a failed malloc turns into the standard exception
    // here.
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand the null on to the caller, as their contract says.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The size is ignored, since free needs just the pointer.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace eng {
namespace {

/// A twin limb as the clips see it: float fields the stiffness layer animates.
class AnimTestLimb : public Component {
    FLIPFALL_COMPONENT(AnimTestLimb, Component)
public:
    float spring = 200.0f;
    float damper = 0.0f;
    // These names are what AddFloatCurve is given, together with the component's type name.
    static void Describe(TypeBuilder<AnimTestLimb>& t) {
        t.Field("spring", &AnimTestLimb::spring).Field("damper", &AnimTestLimb::damper);
    }
};
FLIPFALL_REGISTER_COMPONENT(AnimTestLimb);

/// Records the animation events it receives.
class AnimTestReceiver : public Component {
    FLIPFALL_COMPONENT(AnimTestReceiver, Component)
public:
    // One entry per call, with the argument after a colon, so "Count:3" checks the event's name
    // and its value together.
    std::vector<std::string> calls;
    void Hit() { calls.push_back("Hit"); }
    void Say(const std::string& s) { calls.push_back("Say:" + s); }
    void Count(int n) { calls.push_back("Count:" + std::to_string(n)); }
    void Scale(float f) { calls.push_back("Scale:" + FloatText(f)); }
    // Adds to a number and not to the list: a string entry could allocate memory and spoil the
    // allocation count of UpdateAllocatesNothing.
    void Tick() { ++ticks; }
    int ticks = 0;
    // Records itself before destroying the object that carries both this receiver and the Animator
    // sending the event.
    void Die() {
        calls.push_back("Die");
        engine().Destroy(sceneObject());
    }
    static void Describe(TypeBuilder<AnimTestReceiver>& t) {
        // An event finds its method by these names. "Wave" is missing from them, which one test
        // relies on.
        t.Operation("Hit", &AnimTestReceiver::Hit)
            .Operation("Say", &AnimTestReceiver::Say)
            .Operation("Count", &AnimTestReceiver::Count)
            .Operation("Scale", &AnimTestReceiver::Scale)
            .Operation("Tick", &AnimTestReceiver::Tick)
            .Operation("Die", &AnimTestReceiver::Die);
    }
    // Compares whole entries, so "Say" does not find "Say:start".
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};
FLIPFALL_REGISTER_COMPONENT(AnimTestReceiver);

using ClipPtr = std::shared_ptr<AnimationClip>;

/// The arm held at one angle (degrees), with the limb's spring at `spring`.
ClipPtr Pose(float angle, float spring = 200.0f, float length = 1.0f, bool loop = false) {
    // Both curves are constant over the clip, so any angle between two poses comes from blending
    // and not from the time within a clip.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "pose " + FloatText(angle);
    clip->length = length;
    clip->loop = loop;
    clip->AddCurve("arm", ClipProperty::Angle, Curve::Constant(0.0f, length, angle));
    clip->AddFloatCurve("arm", "AnimTestLimb", "spring", Curve::Constant(0.0f, length, spring));
    return clip;
}

/// The arm turning from `from` to `to` degrees over `length` seconds.
ClipPtr Ramp(float from, float to, float length = 1.0f, bool loop = false) {
    // Here the angle tells the time within the clip: Ramp(0, 10) shows 5 at half a second.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "ramp";
    clip->length = length;
    clip->loop = loop;
    clip->AddCurve("arm", ClipProperty::Angle, Curve::Linear(0.0f, from, length, to));
    return clip;
}

/// A figure with an arm and a hand, its limb component, an event receiver and an Animator.
class AnimatorTest : public ::testing::Test {
protected:
    // The log outlives a test, and several tests search it or count its lines.
    void SetUp() override { Log::Clear(); }

    /// A controller whose layer 0 holds the given states, linked; `extra` adds to it before linking.
    std::shared_ptr<AnimatorController> Machine(std::vector<std::pair<std::string, ClipPtr>> states,
                                                const std::function<void(AnimatorController&)>& extra = {}) {
        auto c = std::make_shared<AnimatorController>();
        c->name = "test";
        c->AddLayer("Base");
        // The states go in by list order, and the tests count on the first one being the state
        // that starts.
        for (auto& [name, clip] : states)
            c->AddState(0, name, clip);
        // Runs after the states exist, so it can name them in transitions or reach them through
        // layers[0].states[0].
        if (extra) extra(*c);
        std::vector<std::string> errors;
        ReadContext ctx;
        ctx.errors = &errors;
        // Transitions and parameters are given by name, so a wrong name in a test's setup is
        // reported here with its message.
        EXPECT_TRUE(c->Link(ctx)) << (errors.empty() ? "" : errors.front());
        return c;
    }
    // Installs a controller and returns the Animator for chaining. It does not advance time; the
    // pose changes with the next Update.
    Animator& Play(std::shared_ptr<AnimatorController> c) {
        animator->SetController(std::move(c));
        return *animator;
    }
    float angle() const { return arm.transform().localAngle(); }

    // The order of these members matters: each initializer uses ones above it, and the engine must
    // come first because the objects and components are made through it.
    Engine engine;
    SceneObject& figure = engine.CreateObject("figure");
    SceneObject& arm = engine.CreateObject("arm", &figure);
    SceneObject& hand = engine.CreateObject("hand", &arm);
    AnimTestLimb* limb = arm.AddComponent<AnimTestLimb>();
    AnimTestReceiver* receiver = figure.AddComponent<AnimTestReceiver>();
    Animator* animator = figure.AddComponent<Animator>();
};

// Half of a two-second clip: the values expected are the midpoints, for example 45 between 0 and
// 90 and 400 between 200 and 600.
TEST_F(AnimatorTest, ClipWritesLocalTransformsAndFloatFields) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 2.0f;
    clip->AddCurve("arm", ClipProperty::Angle, Curve::Linear(0, 0, 2, 90));
    clip->AddCurve("arm", ClipProperty::PositionX, Curve::Linear(0, 1, 2, 3));
    clip->AddCurve("arm/hand", ClipProperty::PositionY, Curve::Constant(0, 2, 0.5f));
    clip->AddCurve("", ClipProperty::ScaleX, Curve::Linear(0, 1, 2, 2));
    clip->AddFloatCurve("arm", "AnimTestLimb", "spring", Curve::Linear(0, 200, 2, 600));
    // Values on the axes that no curve touches, to show that animating y alone leaves x and z as
    // they were.
    hand.transform().SetLocalPosition({0.3f, 0.0f, 0.7f});
    figure.transform().SetPosition({5.0f, 0.0f, 0.0f});

    Play(Machine({{"s", clip}})).Update(1.0f);
    EXPECT_NEAR(angle(), 45.0f, 1e-4f);
    EXPECT_NEAR(arm.transform().localPosition().x, 2.0f, 1e-5f);
    EXPECT_EQ(hand.transform().localPosition(), (Vec3{0.3f, 0.5f, 0.7f})); // only y is animated
    EXPECT_NEAR(figure.transform().localScale().x, 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(figure.transform().localScale().y, 1.0f);
    EXPECT_NEAR(limb->spring, 400.0f, 1e-3f);
    EXPECT_FLOAT_EQ(limb->damper, 0.0f);
    EXPECT_FLOAT_EQ(figure.transform().position().x, 5.0f);

    // A non-looping clip holds its last pose.
    animator->Update(5.0f);
    EXPECT_NEAR(angle(), 90.0f, 1e-4f);
    // Normalized time runs on past the end: 1 + 5 seconds over a length of 2 give 3, though the
    // pose stays at its last key.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 3.0, 1e-6);
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceCrossFadeBlendsLinearly) {
    Animator& a = Play(Machine({{"A", Pose(0, 100, 2.0f)}, {"B", Pose(100, 300)}}));
    a.Update(0.1f);
    a.CrossFadeInFixedTime("B", 1.0f);
    a.Update(0.5f);
    // Halfway through the fade, angle 0 and 100 give 50, and spring 100 and 300 give 200.
    EXPECT_NEAR(angle(), 50.0f, 1e-4f);
    EXPECT_NEAR(limb->spring, 200.0f, 1e-3f);
    EXPECT_TRUE(a.IsInTransition(0));
    // While a fade runs, the state being left still counts as current and the target as next.
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("A"));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("B"));
    a.Update(0.5f);
    EXPECT_NEAR(angle(), 100.0f, 1e-4f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("B"));

    a.Play("A");
    // An update of zero seconds writes the pose without moving time, so the result of Play can be
    // read at once.
    a.Update(0.0f);
    EXPECT_NEAR(angle(), 0.0f, 1e-4f);
    EXPECT_FALSE(a.IsInTransition(0));

    // CrossFade measures its duration in lengths of the state it leaves: 0.25 of A's 2 s.
    a.CrossFade("B", 0.25f);
    // The fade lasts 0.25 x 2 s = 0.5 s, so this update reaches its middle. Measured against B's 1
    // s it would be over by now.
    a.Update(0.25f);
    EXPECT_NEAR(angle(), 50.0f, 1e-4f);
    a.Update(0.25f);
    EXPECT_FALSE(a.IsInTransition(0));

    // A zero-second cross-fade is a switch.
    a.CrossFadeInFixedTime("A", 0.0f);
    a.Update(0.0f);
    EXPECT_NEAR(angle(), 0.0f, 1e-4f);
}

// A fade that is broken off by another must go on from the mixed pose on screen, not from either
// of the two states.
TEST_F(AnimatorTest, InterruptedCrossFadeLeavesThePoseShown) {
    Animator& a = Play(Machine({{"A", Pose(0)}, {"B", Pose(100)}, {"C", Pose(200)}}));
    a.CrossFadeInFixedTime("B", 1.0f);
    a.Update(0.5f);
    ASSERT_NEAR(angle(), 50.0f, 1e-4f);
    // The figure stands at 50 between A and B when the fade to C begins.
    a.CrossFadeInFixedTime("C", 1.0f);
    a.Update(0.0f);
    EXPECT_NEAR(angle(), 50.0f, 1e-4f); // no jump
    a.Update(0.5f);
    // Half of the way from the held 50 to C's 200 gives 125.
    EXPECT_NEAR(angle(), 125.0f, 1e-4f);
    // The fade is still running, yet C is already current: the start is a held pose, not a state.
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("C"));
    a.Update(0.5f);
    EXPECT_NEAR(angle(), 200.0f, 1e-4f);
}

TEST_F(AnimatorTest, ExitTimeTransitionLeavesAtItsTimeCarryingTheRest) {
    Animator& a =
        Play(Machine({{"A", Ramp(0, 10, 1.0f)}, {"B", Ramp(0, 100, 2.0f)}}, [](AnimatorController& c) {
            AnimatorTransition& t = c.AddTransition(0, "A", "B");
            // With an exit time and no condition the transition is taken as soon as the state has
            // played 75% of its length.
            t.hasExitTime = true;
            t.exitTime = 0.75f;
        }));
    // Seven steps reach 0.7 s, just short of the exit at 0.75.
    for (int i = 0; i < 7; ++i)
        a.Update(0.1f);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("A"));
    a.Update(0.1f); // 0.8 s: left at 0.75, so B has played 0.05 s of its 2
    const AnimatorStateInfo info = a.GetCurrentStateInfo(0);
    ASSERT_TRUE(info.IsName("B"));
    // The 0.05 s left over in the step are played in B: 0.05 of 2 s is 0.025, and B's ramp to 100
    // then shows 2.5. Starting B at zero would lose time at each transition, by an amount that
    // depends on the frame rate.
    EXPECT_NEAR(info.normalizedTime, 0.025, 1e-5);
    EXPECT_NEAR(angle(), 2.5f, 1e-3f);
}

// In a looping state the exit point comes round once per loop, and a condition that becomes true
// after it has to wait for the next one.
TEST_F(AnimatorTest, LoopingSourceWaitsForTheNextPassOfItsExitTime) {
    Animator& a = Play(Machine({{"A", Ramp(0, 10, 1.0f, true)}, {"B", Pose(90)}}, [](AnimatorController& c) {
        c.AddParameter("go", AnimatorParameterType::Bool);
        AnimatorTransition& t = c.AddTransition(0, "A", "B");
        t.hasExitTime = true;
        t.exitTime = 0.5f;
        // Longer than the 0.1 s played after the exit, so the transition can still be seen running
        // at 1.6.
        t.duration = 0.25f;
        t.conditions.push_back({"go", ConditionMode::If, 0.0f});
    }));
    for (int i = 0; i < 7; ++i)
        a.Update(0.1f);
    // The condition is now met, but the exit point at 0.5 has gone by; leaving right away would be
    // wrong.
    a.SetBool("go", true); // at 0.7, after this pass's exit point
    for (int i = 0; i < 7; ++i)
        a.Update(0.1f);
    EXPECT_FALSE(a.IsInTransition(0)); // 1.4
    a.Update(0.2f);                    // 1.6 passes 1.5
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("B"));
    // B started at 1.5 and the time is 1.6, so it has played 0.1 of its 1 s.
    EXPECT_NEAR(a.GetNextStateInfo(0).normalizedTime, 0.1, 1e-5);
}

// Tries each comparison with a value that meets it and, for most, one that does not. Greater and
// Less are strict: a value equal to the threshold does not fire.
TEST_F(AnimatorTest, ConditionsTestParametersByType) {
    struct Case {
        const char* what;
        ConditionMode mode;
        const char* parameter;
        float threshold;
        // Sets the parameters before the single update; an empty function leaves the default in
        // place.
        std::function<void(Animator&)> set;
        bool fires;
    };
    const std::vector<Case> cases = {
        {"float greater", ConditionMode::Greater, "f", 0.5f, [](Animator& a) { a.SetFloat("f", 0.6f); },
         true},
        {"float not greater at the threshold", ConditionMode::Greater, "f", 0.5f,
         [](Animator& a) { a.SetFloat("f", 0.5f); }, false},
        {"float less", ConditionMode::Less, "f", 0.5f, [](Animator& a) { a.SetFloat("f", 0.4f); }, true},
        {"int greater", ConditionMode::Greater, "i", 2.0f, [](Animator& a) { a.SetInteger("i", 3); }, true},
        {"int less fails", ConditionMode::Less, "i", 2.0f, [](Animator& a) { a.SetInteger("i", 2); }, false},
        {"int equals", ConditionMode::Equals, "i", 3.0f, [](Animator& a) { a.SetInteger("i", 3); }, true},
        {"int equals fails", ConditionMode::Equals, "i", 3.0f, [](Animator& a) { a.SetInteger("i", 2); },
         false},
        {"int not equal fails", ConditionMode::NotEqual, "i", 3.0f, [](Animator& a) { a.SetInteger("i", 3); },
         false},
        {"int not equal", ConditionMode::NotEqual, "i", 3.0f, [](Animator& a) { a.SetInteger("i", 4); },
         true},
        {"bool if", ConditionMode::If, "b", 0.0f, [](Animator& a) { a.SetBool("b", true); }, true},
        {"bool if fails", ConditionMode::If, "b", 0.0f, [](Animator&) {}, false},
        {"bool if not", ConditionMode::IfNot, "b", 0.0f, [](Animator&) {}, true},
        {"trigger", ConditionMode::If, "t", 0.0f, [](Animator& a) { a.SetTrigger("t"); }, true},
        {"trigger reset", ConditionMode::If, "t", 0.0f,
         [](Animator& a) {
             a.SetTrigger("t");
             a.ResetTrigger("t");
         },
         false},
    };
    for (const Case& c : cases) {
        // A new controller for each case, so no parameter or state is left over from the one
        // before.
        Animator& a = Play(Machine({{"A", Pose(0)}, {"B", Pose(90)}}, [&](AnimatorController& m) {
            m.AddParameter("f", AnimatorParameterType::Float);
            m.AddParameter("i", AnimatorParameterType::Int);
            m.AddParameter("b", AnimatorParameterType::Bool);
            m.AddParameter("t", AnimatorParameterType::Trigger);
            // There is no exit time, so the condition alone decides, and the first update can
            // already take the transition.
            m.AddTransition(0, "A", "B").conditions.push_back({c.parameter, c.mode, c.threshold});
        }));
        c.set(a);
        a.Update(0.1f);
        EXPECT_EQ(a.GetCurrentStateInfo(0).IsName("B"), c.fires) << c.what;
        // Holds for both trigger cases: one trigger is consumed by the transition it fires, the
        // other is taken back before the update.
        if (std::string(c.parameter) == "t") {
            EXPECT_FALSE(a.GetBool("t")) << c.what << ": a trigger is used up";
        }
    }
}

// "hurt" stays true throughout, so the condition holds on each update; without the rule tested
// here "hit" would begin again every time and never get past its start.
TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsOwnDestination) {
    Animator& a =
        Play(Machine({{"idle", Pose(0)}, {"hit", Ramp(0, 100, 1.0f, true)}}, [](AnimatorController& c) {
            c.AddParameter("hurt", AnimatorParameterType::Bool);
            c.AddTransition(0, kAnyStateName, "hit").conditions.push_back({"hurt", ConditionMode::If, 0.0f});
        }));
    a.SetBool("hurt", true);
    a.Update(0.1f);
    ASSERT_TRUE(a.GetCurrentStateInfo(0).IsName("hit"));
    a.Update(0.25f);
    a.Update(0.25f);
    // "hit" was entered at zero in the first update, and the two steps of 0.25 s after it make
    // 0.5. A restart would leave it lower.
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.5, 1e-5);
}

TEST_F(AnimatorTest, BlendTreeMixesTheClipsAroundTheParameter) {
    // The two clips have different lengths, 1 s and 3 s, which matters for the blended length at
    // the end of the test.
    auto up = Pose(0, 200, 1.0f);
    auto right = Pose(90, 200, 3.0f);
    // No plain states are passed, so "jump" is the first state and the one that plays.
    Animator& a = Play(Machine({}, [&](AnimatorController& c) {
        c.AddParameter("dir", AnimatorParameterType::Float);
        AnimatorState& s = c.AddState(0, "jump", nullptr);
        s.blendTree.parameter = "dir";
        s.blendTree.children = {{0.0f, up}, {1.0f, right}};
    }));
    // Between the thresholds the mix is linear, so 0.25 gives 22.5 of 90; outside them the nearest
    // child plays alone, so -1 gives 0 and 3 gives 90.
    const struct {
        float dir;
        float angle;
    } cases[] = {{0.5f, 45.0f}, {0.25f, 22.5f}, {0.0f, 0.0f}, {1.0f, 90.0f}, {-1.0f, 0.0f}, {3.0f, 90.0f}};
    for (const auto& c : cases) {
        a.SetFloat("dir", c.dir);
        a.Update(0.0f);
        EXPECT_NEAR(angle(), c.angle, 1e-4f) << c.dir;
    }
    // Halfway the children play in step over the blended length, (1 + 3) / 2 s.
    a.SetFloat("dir", 0.5f);
    a.Play("jump");
    a.Update(0.5f);
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).length, 2.0f);
    // 0.5 s of the blended 2 s is 0.25.
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.25, 1e-6);
}

// An event must fire once for each time playback passes it, no matter how the time is cut into
// frames.
TEST_F(AnimatorTest, EventsFireOncePerPassIncludingSkipsAndLoops) {
    auto loop = Ramp(0, 10, 1.0f, true);
    loop->AddEvent(0.5f, "Hit");
    // An event at time zero is the hard case: it must fire on entering the state and again
    // whenever the loop starts over.
    loop->AddEvent(0.0f, "Say", "start");
    auto once = Ramp(0, 10, 1.0f, false);
    once->AddEvent(1.0f, "Count", 3);
    once->AddEvent(0.25f, "Scale", 1.5);
    Animator& a = Play(Machine({{"loop", loop}, {"once", once}}));

    a.Update(0.0f); // the first update of a state includes its start
    EXPECT_EQ(receiver->count("Say:start"), 1);
    a.Update(0.0f);
    // A second update of zero seconds stays at the start and must not send the event there again.
    EXPECT_EQ(receiver->count("Say:start"), 1);
    for (int i = 0; i < 22; ++i)
        a.Update(0.125f); // to 2.75: passes 0.5, 1.5 and 2.5
    EXPECT_EQ(receiver->count("Hit"), 3);
    EXPECT_EQ(receiver->count("Say:start"), 3); // at 0, 1 and 2
    a.Update(2.0f);                             // to 4.75, one frame over two loops
    // Passes 3.5 and 4.5 in one step, so 3 + 2 = 5; the start event passes 3 and 4 and also comes
    // to 5.
    EXPECT_EQ(receiver->count("Hit"), 5);
    EXPECT_EQ(receiver->count("Say:start"), 5);

    a.Play("once");
    a.Update(0.5f);
    a.Update(0.5f); // reaches the end exactly: the event at the end fires
    a.Update(0.5f);
    a.Update(3.0f);
    // The two updates after the end change nothing: the clip does not loop, so its events stay at
    // one call each.
    EXPECT_EQ(receiver->count("Count:3"), 1);
    EXPECT_EQ(receiver->count("Scale:1.5"), 1);
    EXPECT_FALSE(Log::Contains("no receiver"));
}

TEST_F(AnimatorTest, EventsReachEveryComponentOrWarnWhenNoneHasThem) {
    // A second receiver on the same object; an event goes to each component that has the
    // operation, not to the first one found.
    auto* second = figure.AddComponent<AnimTestReceiver>();
    auto clip = Ramp(0, 10);
    clip->name = "Animations/wave";
    clip->AddEvent(0.2f, "Hit");
    // No component on the figure has this operation, so it is looked for in vain and a warning
    // names the event and the clip.
    clip->AddEvent(0.4f, "Wave");
    Animator& a = Play(Machine({{"s", clip}}));
    a.Update(0.5f);
    EXPECT_EQ(receiver->count("Hit"), 1);
    EXPECT_EQ(second->count("Hit"), 1);
    EXPECT_TRUE(Log::Contains("animation event 'Wave' of clip 'Animations/wave' has no receiver"));
}

TEST_F(AnimatorTest, EventThatDestroysItsObjectEndsTheDispatch) {
    auto clip = Ramp(0, 10);
    // Both events are due in the same update, and this one, added first, is sent first.
    clip->AddEvent(0.2f, "Die");
    clip->AddEvent(0.2f, "Hit");
    Animator& a = Play(Machine({{"s", clip}}));
    a.Update(0.5f);
    // "Hit" is missing from the list: after "Die" the object is gone, and the rest of the due
    // events must not be sent to it.
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Die"}));
    EXPECT_FALSE(figure.IsAlive());
    // Runs a whole frame after the destruction, so that the engine's own handling of the dead
    // object is exercised too.
    engine.RunFrame(0.02f);
}

// An animation started in OnUpdate must be visible to OnLateUpdate in the same frame, for
// components that read the pose there.
TEST_F(AnimatorTest, FrameRunsItBetweenUpdateAndLateUpdate) {
    /// Starts a state in OnUpdate and reads the pose in OnLateUpdate of the same frame.
    class Driver : public Component {
    public:
        Animator* animator = nullptr;
        Transform* arm = nullptr;
        std::vector<float> seen;
        void OnUpdate() override {
            // The first RunFrame has count 1, so the switch happens in the second and the first
            // still shows A.
            if (engine().time().frameCount() == 2) animator->Play("B");
        }
        void OnLateUpdate() override { seen.push_back(arm->localAngle()); }
    };
    // Created before the Animator's object, so its handlers come first in component order.
    SceneObject& other = engine.CreateObject("driver");
    auto* driver = other.AddComponent<Driver>();
    driver->animator = animator;
    driver->arm = &arm.transform();
    Play(Machine({{"A", Pose(10)}, {"B", Pose(20)}}));
    engine.RunFrame(0.02f);
    engine.RunFrame(0.02f);
    // A second entry of 10 would mean that the Animator ran before the driver's OnUpdate, or after
    // its OnLateUpdate.
    EXPECT_EQ(driver->seen, (std::vector<float>{10.0f, 20.0f}));
}

// At time scale zero the ordinary Animator stands still and the one on unscaled time goes on, as a
// menu over a paused game needs.
TEST_F(AnimatorTest, UnscaledModeRunsAtTimeScaleZero) {
    SceneObject& other = engine.CreateObject("panel");
    SceneObject& otherArm = engine.CreateObject("arm", &other);
    auto* realtime = other.AddComponent<Animator>();
    realtime->updateMode = AnimatorUpdateMode::UnscaledTime;
    auto machine = Machine({{"s", Ramp(0, 100, 2.0f)}});
    // One controller serves both Animators, which keep their own playing time.
    realtime->SetController(machine);
    animator->SetController(machine);
    engine.time().SetTimeScale(0.0f);
    for (int i = 0; i < 4; ++i)
        engine.RunFrame(0.25f);
    // Four frames of 0.25 s make 1 s, half of the 2 s ramp to 100.
    EXPECT_NEAR(otherArm.transform().localAngle(), 50.0f, 1e-3f);
    EXPECT_NEAR(angle(), 0.0f, 1e-5f);
}

TEST_F(AnimatorTest, SpeedComesFromStateParameterAndAnimator) {
    Animator& a = Play(Machine({{"run", Ramp(0, 10, 1.0f, true)}}, [](AnimatorController& c) {
        c.AddParameter("RunSpeed", AnimatorParameterType::Float).defaultFloat = 0.5f;
        c.layers[0].states[0].speed = 2.0f;
        c.layers[0].states[0].speedParameter = "RunSpeed";
    }));
    // The state's speed of 2 times the parameter's default of 0.5 gives 1, so the clip runs at its
    // normal rate.
    a.Update(0.25f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.25, 1e-6);
    a.SetFloat("RunSpeed", 2.0f);
    a.speed = 0.5f;
    a.Update(0.25f); // 0.25 s at half rate, state at 2 x 2
    // The step adds 0.25 x 0.5 x 4 = 0.5 to the 0.25 already played.
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.75, 1e-6);
    // The state reports its own speed times the parameter, 2 x 2; the Animator's 0.5 is not part
    // of it.
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).speed, 4.0f);
}

// Layers apply in order over the base: an overriding one moves the value towards its own by its
// weight, an additive one adds its value times its weight.
TEST_F(AnimatorTest, LayersOverrideAndAddByWeight) {
    auto stiff = std::make_shared<AnimationClip>();
    stiff->AddFloatCurve("arm", "AnimTestLimb", "spring", Curve::Constant(0, 1, 800));
    stiff->AddFloatCurve("arm", "AnimTestLimb", "damper", Curve::Constant(0, 1, 10));
    auto lean = std::make_shared<AnimationClip>();
    lean->AddCurve("arm", ClipProperty::Angle, Curve::Constant(0, 1, 10));
    Animator& a = Play(Machine({{"pose", Pose(30, 100)}}, [&](AnimatorController& c) {
        c.AddLayer("Stiffness", 0.5f);
        c.AddState(1, "strong", stiff);
        c.AddLayer("Lean", 1.0f, LayerBlending::Additive);
        c.AddState(2, "lean", lean);
    }));
    a.Update(0.1f);
    EXPECT_NEAR(limb->spring, 450.0f, 1e-3f); // the base layer's 100 towards 800 by half
    EXPECT_NEAR(limb->damper, 5.0f, 1e-4f);   // from the value it had (0) by half
    // The base pose's 30 plus the additive layer's 10 at full weight.
    EXPECT_NEAR(angle(), 40.0f, 1e-4f);
    a.Update(0.1f);
    // The base for a field that no lower layer animates stays the value it had at first. Blending
    // from the last written 5 would give 7.5 now and creep towards 10.
    EXPECT_NEAR(limb->damper, 5.0f, 1e-4f); // steady, not creeping
    a.SetLayerWeight(1, 1.0f);
    a.SetLayerWeight(2, 0.5f);
    a.Update(0.1f);
    EXPECT_NEAR(limb->spring, 800.0f, 1e-3f);
    // The additive layer now counts half: 30 + 0.5 x 10.
    EXPECT_NEAR(angle(), 35.0f, 1e-4f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(2), 0.5f);
    EXPECT_EQ(a.GetLayerIndex("Stiffness"), 1);
}

TEST_F(AnimatorTest, MotionCurvesCarryTheObjectAcrossLoops) {
    auto run = Ramp(0, 10, 1.0f, true);
    // The path is empty, so the curve moves the Animator's own object, by 2 units for each loop.
    run->AddCurve("", ClipProperty::MotionX, Curve::Linear(0, 0, 1, 2));
    figure.transform().SetLocalPosition({1.0f, 3.0f, 0.0f});
    Animator& a = Play(Machine({{"run", run}, {"stand", Pose(0)}}));
    for (int i = 0; i < 10; ++i)
        a.Update(0.25f);
    // 2.5 loops of 2 units, added to the start at 1, give 6. Written as a plain position, the
    // curve would throw the object back at each loop.
    EXPECT_NEAR(figure.transform().localPosition().x, 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(figure.transform().localPosition().y, 3.0f);
    a.CrossFadeInFixedTime("stand", 1.0f);
    a.Update(0.5f); // the run at half weight: half of its 1 m in this half second
    EXPECT_NEAR(figure.transform().localPosition().x, 6.5f, 1e-4f);
    a.Update(0.5f); // the fade ends: standing, no more motion
    // More time in "stand", which has no motion curve: the position reached must hold and not fall
    // back.
    a.Update(1.0f);
    EXPECT_NEAR(figure.transform().localPosition().x, 6.5f, 1e-4f);
}

// Targets may be absent from the start or vanish while the clip plays, and the other curves must
// go on working.
TEST_F(AnimatorTest, MissingAndDestroyedTargetsAreSkipped) {
    auto clip = Pose(45, 500);
    clip->AddCurve("ghost", ClipProperty::Angle, Curve::Constant(0, 1, 5));
    clip->AddCurve("arm/hand", ClipProperty::Angle, Curve::Constant(0, 1, 7));
    Animator& a = Play(Machine({{"s", clip}}));
    a.Update(0.1f);
    // The missing child gives a warning that names its path, and the hand's curve in the same clip
    // still applies.
    EXPECT_TRUE(Log::Contains("animates 'ghost', which does not exist"));
    EXPECT_NEAR(hand.transform().localAngle(), 7.0f, 1e-5f);
    // The hand is a child of the arm and goes with it, so most of the clip's targets disappear at
    // once.
    engine.Destroy(arm);
    a.Update(0.1f); // the arm, its limb and the hand are gone; nothing is touched
    engine.RunFrame(0.02f);
    a.Update(0.1f);
    EXPECT_EQ(Log::Count("ghost"), 1); // bound once
}

// A misspelt name or a wrong type gives a warning and leaves the playing state as it was.
TEST_F(AnimatorTest, UnknownNamesWarnAndChangeNothing) {
    Animator& a = Play(Machine(
        {{"A", Pose(0)}}, [](AnimatorController& c) { c.AddParameter("f", AnimatorParameterType::Float); }));
    a.Play("nope");
    a.SetFloat("missing", 1.0f);
    // The parameter exists but is a Float, which has a message of its own, apart from the one for
    // an unknown name.
    a.SetBool("f", true);
    EXPECT_TRUE(Log::Contains("Play: no state 'nope'"));
    EXPECT_TRUE(Log::Contains("SetFloat: no parameter 'missing'"));
    EXPECT_TRUE(Log::Contains("parameter 'f' is a Float, not a Bool"));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("A"));
    EXPECT_FALSE(a.HasState("nope"));
    // With a layer index the search is limited to that layer.
    EXPECT_TRUE(a.HasState("A", 0));
}

// Covers the costly cases together: two layers, a blend tree, an interrupted fade and events.
TEST_F(AnimatorTest, UpdateAllocatesNothing) {
    auto up = Pose(0);
    auto right = Pose(90);
    auto stiff = std::make_shared<AnimationClip>();
    stiff->AddFloatCurve("arm", "AnimTestLimb", "damper", Curve::Linear(0, 0, 1, 10));
    auto run = Ramp(0, 30, 1.0f, true);
    run->AddEvent(0.5f, "Tick");
    Animator& a = Play(Machine({{"run", run}}, [&](AnimatorController& c) {
        c.AddParameter("dir", AnimatorParameterType::Float).defaultFloat = 0.3f;
        AnimatorState& s = c.AddState(0, "jump", nullptr);
        s.blendTree.parameter = "dir";
        s.blendTree.children = {{0.0f, up}, {1.0f, right}};
        c.AddLayer("Stiffness");
        c.AddState(1, "weak", stiff);
    }));
    // The first update looks up the targets and may allocate, so it has to happen before counting
    // starts.
    a.Update(0.1f); // binds
    // Ten seconds is far longer than the frames counted below, so a fade is in progress during all
    // of them.
    a.CrossFadeInFixedTime("jump", 10.0f);
    a.Update(0.1f);
    a.CrossFadeInFixedTime("run", 10.0f); // interrupting: blends from the pose shown
    // The counter is reset before the switch is turned on, so it holds just the allocations of the
    // loop.
    gAllocations = 0;
    gCountAllocations = true;
    // 100 frames are about 1.67 s, enough for "run" to pass its event at 0.5.
    for (int i = 0; i < 100; ++i)
        a.Update(1.0f / 60.0f);
    // Counting stops before the checks, since the test framework may allocate memory of its own.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // The 0.2 s played earlier did not reach the event, so a tick here shows that event dispatch
    // was part of the frames counted.
    EXPECT_GT(receiver->ticks, 0);
}

} // namespace
} // namespace eng
