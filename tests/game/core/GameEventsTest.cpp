/*
 * Exercises the static event bus: handlers are registered under an event, run when it is raised,
 * and are dropped by identifier or all at once. Test listeners append labels to one trace vector,
 * so comparing the trace shows which handlers ran, how often and in what order. The bus and the
 * log outlive a fixture, so both are emptied before a test; the identifier counter is not, so it
 * is compared with an earlier reading instead of a fixed number.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/GameEvents.h"

namespace {

struct Listener : eng::Component {
    // Must be set before a handler runs, since Heard and Other dereference it unchecked; Make does
    // so.
    std::vector<std::string>* trace = nullptr;
    std::string label;
    void Heard() { trace->push_back(label); }
    void Other() { trace->push_back(label + "-other"); }
};

class GameEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameEvents::UnregisterAllEvents();
        for (auto* list : {&GameEvents::OnInitialization, &GameEvents::OnStartMotion, &GameEvents::OnStartGamePlay,
                           &GameEvents::OnEndGamePlay, &GameEvents::OnRestart})
            list->clear();
        eng::Log::Clear();
    }
    Listener* Make(const std::string& label) {
        auto* l = engine.CreateObject(label).AddComponent<Listener>();
        l->trace = &trace;
        l->label = label;
        return l;
    }
    static GameAction Heard(Listener* l) { return GameAction::Bind<Listener>(l, &Listener::Heard); }

    eng::Engine engine;
    std::vector<std::string> trace;
};

TEST_F(GameEventsTest, HandlersRunInRegistrationOrderOncePerRaise) {
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay); // nobody registered
    Listener* a = Make("a");
    Listener* b = Make("b");
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay, Heard(a));
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay, Heard(b));
    GameEvents::RegisterEvent(GameEvent::on_restart, GameAction::Bind<Listener>(a, &Listener::Other));
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
    // A value with no handlers behind it, cast from 9, must run nothing, so the trace stays at two
    // entries.
    GameEvents::TriggerEvent(static_cast<GameEvent>(9));
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(GameEventsTest, UnregisterAllClearsAndIdentifiersKeepCounting) {
    Listener* a = Make("a");
    const uint32_t before = GameEvents::eventID;
    GameEvents::RegisterEvent(GameEvent::on_start_motion, Heard(a));
    EXPECT_TRUE(GameEvents::GameActionExists(before));
    GameEvents::UnregisterAllEvents();
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(GameEvents::GameActionExists(before));
    GameEvents::RegisterEvent(GameEvent::on_start_motion, Heard(a));
    // The two registrations used up two identifiers, and clearing the bus in between did not wind
    // the counter back: from 40 it would stand at 42.
    EXPECT_EQ(GameEvents::eventID, before + 2);
}

TEST_F(GameEventsTest, DuplicateIdentifiersAndMultiInvocation) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    GameEvents::RegisterEvent(GameActionInvoker(7000, GameEvent::on_restart, Heard(a), false));
    // Same identifier 7000 with the multi-invocation flag false: this registration is refused with
    // a log line and the first handler stays.
    GameEvents::RegisterEvent(GameActionInvoker(7000, GameEvent::on_restart, Heard(b), false));
    EXPECT_TRUE(eng::Log::Contains("Non multi-invokable action can not be registered few times!"));
    GameEvents::TriggerEvent(GameEvent::on_restart);
    EXPECT_EQ(trace, (std::vector<std::string>{"a"}));

    trace.clear();
    // With the flag true, identifier 7001 may be registered twice, and one raise then calls the
    // handler once per registration.
    GameEvents::RegisterEvent(GameActionInvoker(7001, GameEvent::on_end_gameplay, Heard(b), true));
    GameEvents::RegisterEvent(GameActionInvoker(7001, GameEvent::on_end_gameplay, Heard(b), true));
    GameEvents::TriggerEvent(GameEvent::on_end_gameplay);
    EXPECT_EQ(trace, (std::vector<std::string>{"b", "b"}));
}

TEST_F(GameEventsTest, UnregisteringOneOfTwoEqualHandlersLeavesOne) {
    Listener* a = Make("a");
    GameEvents::RegisterEvent(GameActionInvoker(8000, GameEvent::on_start_motion, Heard(a), true));
    GameEvents::RegisterEvent(GameActionInvoker(8001, GameEvent::on_start_motion, Heard(a), true));
    // Removal goes by identifier, not by handler: 8000 and 8001 bind the same method of a, and
    // 8001 survives.
    GameEvents::UnregisterEvent(8000);
    GameEvents::UnregisterEvent(12345); // unknown: ignored
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_EQ(trace, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(GameEvents::GameActionExists(8000));
    EXPECT_NE(GameEvents::GetGameActionInvoker(8001), nullptr);
}

TEST_F(GameEventsTest, HandlersOfDestroyedOwnersAreNeverCalled) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay, Heard(a));
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay, Heard(b));
    // No unregister call accompanies this, so the bus itself has to skip the handler of the
    // destroyed owner and still reach b.
    engine.Destroy(a->sceneObject());
    GameEvents::TriggerEvent(GameEvent::on_start_gameplay);
    EXPECT_EQ(trace, (std::vector<std::string>{"b"}));
}

TEST_F(GameEventsTest, HandlersChangingTheBusDoNotChangeTheCurrentRaise) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    // This handler adds b and then empties the bus while the raise is running. The raise still
    // works through the handlers present when it began, so a runs and b does not.
    GameEvents::RegisterEvent(GameEvent::on_restart, GameAction::From([&] {
                                  trace.push_back("first");
                                  GameEvents::RegisterEvent(GameEvent::on_restart, Heard(b));
                                  GameEvents::UnregisterAllEvents();
                              }, a));
    GameEvents::RegisterEvent(GameEvent::on_restart, Heard(a));
    GameEvents::TriggerEvent(GameEvent::on_restart);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "a"}));
}

} // namespace
