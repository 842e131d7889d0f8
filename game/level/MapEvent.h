#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Layers.h"
#include "game/core/GameControllerBase.h"
#include "game/level/ConfiguredCallList.h"

#include <array>
#include <cstdint>

namespace eng {
class Collider;
}
class MapEvent;

/// Which contact a trigger answers; descriptive only, the slot of `MapEvent` decides.
enum class TriggerType : int32_t { enter = 0, stay = 1, exit = 2 };
/// How often a trigger may fire.
enum class EventRepeatType : int32_t { none = 0, once = 1, multiple = 2 };
/// A trigger's life: `none` is switched off, `ready_to_use` waits for its first firing.
enum class EventState : int32_t { none = 0, ready_to_use = 1, used = 2 };

template <> struct eng::EnumNames<TriggerType> {
    static constexpr std::array<std::pair<TriggerType, const char*>, 3> entries{
        {{TriggerType::enter, "enter"}, {TriggerType::stay, "stay"}, {TriggerType::exit, "exit"}}};
};
template <> struct eng::EnumNames<EventRepeatType> {
    static constexpr std::array<std::pair<EventRepeatType, const char*>, 3> entries{
        {{EventRepeatType::none, "none"},
         {EventRepeatType::once, "once"},
         {EventRepeatType::multiple, "multiple"}}};
};
template <> struct eng::EnumNames<EventState> {
    static constexpr std::array<std::pair<EventState, const char*>, 3> entries{
        {{EventState::none, "none"}, {EventState::ready_to_use, "ready_to_use"}, {EventState::used, "used"}}};
};

/// What a trigger does when it fires.
struct MapEventAction {
    float invokeDelay = 0.0f;       // s of scaled time before the calls run; 0 runs them at once
    ConfiguredCallList actionEvent; // the calls
    eng::Ref<MapEvent> mapEvent;    // the map event that invoked it last (set on invocation, not data)

    static void Describe(eng::StructBuilder<MapEventAction>& b) {
        b.Field("invokeDelay", &MapEventAction::invokeDelay)
            .Field("actionEvent", &MapEventAction::actionEvent);
    }
};

/// One of a map event's three triggers.
struct MapEventTrigger {
    TriggerType triggerType = TriggerType::enter;
    EventRepeatType repeatType = EventRepeatType::none;
    EventState currentEventState = EventState::none; // scenes set `ready_to_use` on triggers meant to work
    float useDelay = 0.0f; // s of scaled time between two firings of a `multiple` trigger
    MapEventAction triggerEvent;
    float lastUseTime = 0.0f; // s of scaled time of the last firing

    static void Describe(eng::StructBuilder<MapEventTrigger>& b) {
        b.Field("triggerType", &MapEventTrigger::triggerType)
            .Field("repeatType", &MapEventTrigger::repeatType)
            .Field("currentEventState", &MapEventTrigger::currentEventState)
            .Field("useDelay", &MapEventTrigger::useDelay)
            .Field("triggerEvent", &MapEventTrigger::triggerEvent)
            .Field("lastUseTime", &MapEventTrigger::lastUseTime);
    }
};

/// A trigger volume of a level with up to three configured actions: on entering, while staying in
/// and on leaving it, each with its repeat rule and delays. While a delayed action of it is pending,
/// the whole map event ignores contacts.
class MapEvent : public eng::Component, public ILevelRestartable {
    FLIPFALL_COMPONENT(MapEvent, eng::Component)
public:
    eng::LayerMask triggerMask;              // layers that can set off the triggers
    MapEventTrigger triggerEnterEvent;       // slot: entering the volume
    MapEventTrigger triggerStayEvent;        // slot: every physics step something stays inside
    MapEventTrigger triggerExitEvent;        // slot: leaving the volume
    eng::Ref<eng::Collider> triggerCollider; // the volume (its outline is what the editor draws)
    bool isInvokingSomeEvent = false;        // a delayed action of this map event is pending

    static void Describe(eng::TypeBuilder<MapEvent>& t);

    /// Re-arms all three triggers (`ready_to_use`). Soft restarts do not call it; a reload re-arms.
    void OnLevelRestart() override;

    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

private:
    /// The contact rules for one slot: mask, state and repeat rule, then the firing.
    void HandleTrigger(MapEventTrigger MapEvent::*slot, const eng::Collider& other);
    /// Runs the slot's calls now or schedules them on the routine service after `invokeDelay`.
    void InvokeAction(MapEventTrigger MapEvent::*slot);
};
