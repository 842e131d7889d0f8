/*
 * Moves bodies in and out of a trigger box and counts the calls that its map event makes. The
 * counters hang on the enter and exit triggers, and a test first arms the triggers it needs, since
 * they start in state none. Bodies are placed by hand, and a physics step after each move lets the
 * event notice it. The cases cover the repeat rules, the level restart, the layer mask, delayed
 * calls that block the other triggers, staying inside, and a map event built from JSON.
 */
#include "game/level/MapEvent.h"

#include "engine/assets/Resources.h"
#include "game/core/RoutineManager.h"
#include "tests/game/level/LevelFixture.h"

#include <nlohmann/json.hpp>

namespace level_testing {
namespace {

/// A 2 m trigger box at the origin with a map event that answers the player's limbs, and one limb
/// (a ball) that is put inside and taken out again by hand.
class MapEventTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        eng::SceneObject& zone = Object("zone", {0.0f, 0.0f}, GameLayers::triggers);
        eng::BoxCollider& volume = Box(zone, {2.0f, 2.0f}, true);
        mapEvent = zone.AddComponent<MapEvent>();
        mapEvent->triggerCollider = &volume;
        // The mask holds one bit per layer; with this single bit set, bodies on other layers are
        // ignored.
        mapEvent->triggerMask = eng::LayerMask(1u << GameLayers::playerLimbs);
        limb = &Ball("limb", kOutside, GameLayers::playerLimbs);
        enterCalls = Object("enterCalls", {20.0f, 20.0f}).AddComponent<CallCounter>();
        exitCalls = Object("exitCalls", {20.0f, 20.0f}).AddComponent<CallCounter>();
        mapEvent->triggerEnterEvent.triggerEvent.actionEvent.calls = {CallTo(*enterCalls)};
        mapEvent->triggerExitEvent.triggerEvent.actionEvent.calls = {CallTo(*exitCalls)};
        // One step passes with the limb still outside, so a later move into the zone is a real
        // entry.
        Steps(1);
    }

    // Puts a trigger into a known state. Clearing the last use time keeps a firing from an earlier
    // case from holding back the next one through useDelay.
    static void Arm(MapEventTrigger& trigger, EventState state, EventRepeatType repeat,
                    float useDelay = 0.0f) {
        trigger.currentEventState = state;
        trigger.repeatType = repeat;
        trigger.useDelay = useDelay;
        trigger.lastUseTime = 0.0f;
    }
    // Setting the position alone reports nothing; the step after it is what lets physics find the
    // overlap. Leave works the same way.
    void Enter(eng::RigidBody& body) {
        body.SetPosition({0.0f, 0.0f});
        Steps(1);
    }
    void Leave(eng::RigidBody& body) {
        body.SetPosition(kOutside);
        Steps(1);
    }
    /// One visit: in for a step, out for a step.
    void Visit(eng::RigidBody& body) {
        Enter(body);
        Leave(body);
    }

    // The box reaches 1 m from the origin, so a body 10 m away is well clear of it.
    static constexpr eng::Vec2 kOutside{10.0f, 0.0f};
    MapEvent* mapEvent = nullptr;
    eng::RigidBody* limb = nullptr;
    CallCounter* enterCalls = nullptr;
    CallCounter* exitCalls = nullptr;
};

// One row of the repeat table. waits and callsAfter are read in pairs, so they need the same
// length.
struct RepeatCase {
    const char* name;
    EventState state;
    EventRepeatType repeat;
    float useDelay;              // s
    std::vector<double> waits;   // s of scaled time before each visit
    // These are running totals within the row, not calls per visit: {1, 1, 2, 2} means that the
    // first and third visits fired.
    std::vector<int> callsAfter; // enter calls counted after each visit
};

TEST_F(MapEventTest, EnterTriggerFiresByStateAndRepeatRule) {
    const std::vector<RepeatCase> cases{
        {"left in state none", EventState::none, EventRepeatType::multiple, 0.0f, {0, 1, 3}, {0, 0, 0}},
        {"once", EventState::ready_to_use, EventRepeatType::once, 0.0f, {0, 1, 3}, {1, 1, 1}},
        {"repeat none", EventState::ready_to_use, EventRepeatType::none, 0.0f, {0, 3}, {1, 1}},
        // 1 s after the first firing: too early; 2.5 s after it: again; 0.5 s after that: too early.
        {"multiple every 2 s",
         EventState::ready_to_use,
         EventRepeatType::multiple,
         2.0f,
         {0, 1, 1.5, 0.5},
         {1, 1, 2, 2}},
        {"multiple without delay",
         EventState::ready_to_use,
         EventRepeatType::multiple,
         0.0f,
         {0, 0.1, 0.1},
         {1, 2, 3}},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one map event, so each row arms the trigger afresh and sets the counter
        // back to zero.
        Arm(mapEvent->triggerEnterEvent, c.state, c.repeat, c.useDelay);
        enterCalls->hits = 0;
        for (size_t i = 0; i < c.waits.size(); ++i) {
            Run(c.waits[i]);
            Visit(*limb);
            EXPECT_EQ(enterCalls->hits, c.callsAfter[i]) << "after visit " << i;
        }
        // The exit trigger was never armed.
        EXPECT_EQ(exitCalls->hits, 0);
        // A pause longer than the longest delay in the table (2 s) separates one row from the
        // next.
        Run(3.0);
    }
}

TEST_F(MapEventTest, OnceTriggerWaitsForLevelRestart) {
    Arm(mapEvent->triggerEnterEvent, EventState::ready_to_use, EventRepeatType::once);
    Visit(*limb);
    Visit(*limb);
    EXPECT_EQ(enterCalls->hits, 1);
    EXPECT_EQ(mapEvent->triggerEnterEvent.currentEventState, EventState::used);
    // The stored use time has to be the moment of the one real firing; the second visit must not
    // move it.
    EXPECT_NEAR(mapEvent->triggerEnterEvent.lastUseTime, enterCalls->hitTimes[0], 1e-4);

    // The restart arms all three triggers, even those that were in state none before. That is why
    // the visit below also counts one exit, while the two earlier visits counted none.
    mapEvent->OnLevelRestart();
    EXPECT_EQ(mapEvent->triggerStayEvent.currentEventState, EventState::ready_to_use);
    EXPECT_EQ(mapEvent->triggerExitEvent.currentEventState, EventState::ready_to_use);
    Visit(*limb);
    EXPECT_EQ(enterCalls->hits, 2);
    EXPECT_EQ(exitCalls->hits, 1); // the restart armed the exit trigger too
}

TEST_F(MapEventTest, OtherLayersNeitherFireNorUseTheTriggerUp) {
    // "Once" makes the check strict: if the prop used the trigger up, the limb's visit below could
    // no longer fire it.
    Arm(mapEvent->triggerEnterEvent, EventState::ready_to_use, EventRepeatType::once);
    eng::RigidBody& prop = Ball("prop", {-10.0f, 0.0f}, GameLayers::props);
    Visit(prop);
    EXPECT_EQ(enterCalls->hits, 0);
    EXPECT_EQ(mapEvent->triggerEnterEvent.currentEventState, EventState::ready_to_use);
    Visit(*limb);
    EXPECT_EQ(enterCalls->hits, 1);
}

TEST_F(MapEventTest, PendingDelayedActionBlocksEveryTrigger) {
    // With no use delay, only the pending call can hold back the second entry.
    Arm(mapEvent->triggerEnterEvent, EventState::ready_to_use, EventRepeatType::multiple, 0.0f);
    mapEvent->triggerEnterEvent.triggerEvent.invokeDelay = 1.0f;
    Arm(mapEvent->triggerExitEvent, EventState::ready_to_use, EventRepeatType::once);

    Enter(*limb);
    // Taken right after the entry step, so the delayed call is due 1 s from here, give or take one
    // step.
    const double firstEntry = engine.time().time();
    EXPECT_TRUE(mapEvent->isInvokingSomeEvent);
    EXPECT_EQ(enterCalls->hits, 0);
    // Firing also gives the trigger's event a link back to its map event.
    EXPECT_EQ(mapEvent->triggerEnterEvent.triggerEvent.mapEvent.Get(), mapEvent);
    Leave(*limb); // the exit trigger is blocked as well
    Run(0.4);
    Visit(*limb); // and so is a second entry within the second
    EXPECT_EQ(exitCalls->hits, 0);
    // A blocked attempt does not use up a "once" trigger; it stays ready.
    EXPECT_EQ(mapEvent->triggerExitEvent.currentEventState, EventState::ready_to_use);

    // Together with the 0.4 s and the few steps above this passes the 1 s mark of the first entry.
    // A single hit shows that the blocked second entry was dropped and not queued.
    Run(1.0);
    ASSERT_EQ(enterCalls->hits, 1);
    EXPECT_NEAR(enterCalls->hitTimes[0] - firstEntry, 1.0, kStep + 1e-6);
    EXPECT_FALSE(mapEvent->isInvokingSomeEvent);

    // Unblocked again: the next entry schedules anew and the exit still waits for it.
    Visit(*limb);
    // The limb leaves one step after entering, while the new delayed call is still pending, so the
    // exit is blocked again.
    EXPECT_EQ(exitCalls->hits, 0);
    Run(1.1);
    EXPECT_EQ(enterCalls->hits, 2);
}

TEST_F(MapEventTest, LeavingTheLevelCancelsTheDelayedCalls) {
    Arm(mapEvent->triggerEnterEvent, EventState::ready_to_use, EventRepeatType::once);
    mapEvent->triggerEnterEvent.triggerEvent.invokeDelay = 0.5f;
    Enter(*limb);
    // The delayed call runs as a routine, so stopping all routines drops it. The run that follows
    // is twice the 0.5 s delay, long enough for a surviving call to show up.
    RoutineManager::instance()->StopAllRoutines();
    Run(1.0);
    EXPECT_EQ(enterCalls->hits, 0);
}

TEST_F(MapEventTest, StayTriggerFiresAtMostOncePerUseDelay) {
    // The delay lies between two steps on purpose: at 0.02 s per step, 25 steps give 0.50 s, too
    // early, and 26 give 0.52 s. A third firing would need 52 steps after the first, more than the
    // 51 that are run.
    Arm(mapEvent->triggerStayEvent, EventState::ready_to_use, EventRepeatType::multiple, 0.51f);
    mapEvent->triggerStayEvent.triggerEvent.actionEvent.calls = {CallTo(*enterCalls)};
    limb->SetPosition({0.0f, 0.0f});
    Steps(51); // about 50 steps of staying: firings at the first and 26 steps later
    EXPECT_EQ(enterCalls->hits, 2);
    limb->SetPosition(kOutside);
    Run(1.0);
    EXPECT_EQ(enterCalls->hits, 2);
}

TEST_F(MapEventTest, ReadsTriggersAndCallsFromData) {
    // In the data "@" stands for the object itself and "@Counter" for its child of that name; the
    // checks below confirm both links.
    const nlohmann::json node = nlohmann::json::parse(R"({
        "name": "event", "layer": 12,
        "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [2, 2]},
          {"type": "MapEvent", "triggerMask": ["playerLimbs"], "triggerCollider": "@",
           "triggerEnterEvent": {"triggerType": "enter", "repeatType": "multiple", "currentEventState": "ready_to_use",
             "useDelay": 2, "triggerEvent": {"invokeDelay": 0,
               "actionEvent": [{"target": "@Counter", "component": "CallCounter", "operation": "Hit"}]}}}
        ],
        "children": [{"name": "Counter", "components": [{"type": "CallCounter"}]}]
    })");
    std::vector<std::string> errors;
    eng::SceneObject* root = eng::BuildObject(engine, node, "inline", errors);
    ASSERT_TRUE(root) << (errors.empty() ? "" : errors[0]);
    // Moved away from the fixture's own zone at the origin, so the ball below meets only the
    // loaded one.
    root->transform().SetPosition({-30.0f, 0.0f, 0.0f});
    const MapEvent* loaded = root->GetComponent<MapEvent>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->triggerEnterEvent.repeatType, EventRepeatType::multiple);
    EXPECT_FLOAT_EQ(loaded->triggerEnterEvent.useDelay, 2.0f);
    EXPECT_EQ(loaded->triggerCollider.Get(), root->GetComponent<eng::Collider>());
    // A trigger that the data leaves out stays in state none and does not fire.
    EXPECT_EQ(loaded->triggerStayEvent.currentEventState, EventState::none);

    eng::RigidBody& other = Ball("other", {-30.0f, 10.0f}, GameLayers::playerLimbs);
    other.SetPosition({-30.0f, 0.0f});
    Steps(2);
    const CallCounter* counter = root->transform().Find("Counter")->sceneObject().GetComponent<CallCounter>();
    EXPECT_EQ(counter->hits, 1);

    // The shipped template must load too and carry the component, not just the inline data.
    EXPECT_TRUE(eng::Resources::Load<MapEvent>("Level/MapEvent"));
}

} // namespace
} // namespace level_testing
