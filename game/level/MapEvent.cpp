#include "game/level/MapEvent.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/core/RoutineManager.h"

FLIPFALL_REGISTER_COMPONENT(MapEvent);

void MapEvent::Describe(eng::TypeBuilder<MapEvent>& t) {
    t.Field("triggerMask", &MapEvent::triggerMask)
        .Field("triggerEnterEvent", &MapEvent::triggerEnterEvent)
        .Field("triggerStayEvent", &MapEvent::triggerStayEvent)
        .Field("triggerExitEvent", &MapEvent::triggerExitEvent)
        .Field("triggerCollider", &MapEvent::triggerCollider)
        .Field("isInvokingSomeEvent", &MapEvent::isInvokingSomeEvent)
        .Operation("OnLevelRestart", &MapEvent::OnLevelRestart);
}

void MapEvent::OnLevelRestart() {
    triggerEnterEvent.currentEventState = EventState::ready_to_use;
    triggerStayEvent.currentEventState = EventState::ready_to_use;
    triggerExitEvent.currentEventState = EventState::ready_to_use;
}

void MapEvent::OnTriggerEnter(eng::Collider& other) {
    HandleTrigger(&MapEvent::triggerEnterEvent, other);
}
void MapEvent::OnTriggerStay(eng::Collider& other) {
    HandleTrigger(&MapEvent::triggerStayEvent, other);
}
void MapEvent::OnTriggerExit(eng::Collider& other) {
    HandleTrigger(&MapEvent::triggerExitEvent, other);
}

void MapEvent::HandleTrigger(MapEventTrigger MapEvent::*slot, const eng::Collider& other) {
    if (isInvokingSomeEvent) return;
    if (!triggerMask.Contains(other.sceneObject().layer())) return;

    MapEventTrigger& trigger = this->*slot;
    const float now = float(engine().time().time());
    bool fire = false;
    if (trigger.currentEventState == EventState::ready_to_use)
        fire = true;
    else if (trigger.currentEventState == EventState::used)
        fire =
            trigger.repeatType == EventRepeatType::multiple && now > trigger.lastUseTime + trigger.useDelay;
    if (!fire) return;

    InvokeAction(slot);
    // The calls may have destroyed this map event's object; its fields are still in memory until the
    // end of the frame, so the bookkeeping below is harmless either way.
    trigger.lastUseTime = now;
    trigger.currentEventState = EventState::used;
}

void MapEvent::InvokeAction(MapEventTrigger MapEvent::*slot) {
    MapEventAction& action = (this->*slot).triggerEvent;
    action.mapEvent = this;
    if (action.invokeDelay != 0.0f) {
        isInvokingSomeEvent = true;
        // The delayed calls belong to the routine service, so leaving the level cancels them; they
        // are skipped when this map event is gone by then.
        const eng::Ref<MapEvent> self(this);
        RoutineManager::instance()->RunAction(
            [self, slot] {
                MapEvent* mapEvent = self.Get();
                if (!mapEvent) return;
                (mapEvent->*slot).triggerEvent.actionEvent.Invoke();
                mapEvent->isInvokingSomeEvent = false;
            },
            action.invokeDelay);
        return;
    }
    action.actionEvent.Invoke();
}
