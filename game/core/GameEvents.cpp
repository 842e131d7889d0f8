/*
 * Delivers game events to registered handlers. Two structures are kept in step: one handler list
 * per event, which TriggerEvent calls, and gameActionInvokers, which maps identifiers to
 * registrations so that they can be found and removed. Registering adds to both, and unregistering
 * takes the handler out before its record.
 */
#include "game/core/GameEvents.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace {

// A function-local static is built on first use, so an observer can be set even during static
// initialization.
std::function<void(GameEvent)>& Observer() {
    static std::function<void(GameEvent)> observer;
    return observer;
}

} // namespace

GameEvents::HandlerList* GameEvents::ListOf(GameEvent gameEvent) {
    switch (gameEvent) {
    case GameEvent::on_initialization: return &OnInitialization;
    case GameEvent::on_start_motion: return &OnStartMotion;
    case GameEvent::on_start_gameplay: return &OnStartGamePlay;
    case GameEvent::on_end_gameplay: return &OnEndGamePlay;
    case GameEvent::on_restart: return &OnRestart;
    }
    return nullptr;
}

void GameEvents::RegisterEvent(GameEvent gameEvent, GameAction action) {
    const uint32_t id = eventID++;
    RegisterEvent(GameActionInvoker(id, gameEvent, std::move(action), false));
}

void GameEvents::RegisterEvent(GameActionInvoker actionInvoker) {
    if (!gameActionInvokers) gameActionInvokers.emplace();
    // The flag of the record already stored decides, not that of the newcomer.
    if (const GameActionInvoker* existing = GetGameActionInvoker(actionInvoker.actionUID);
        existing && !existing->allowMultiInvokation) {
        eng::Log::Info("Non multi-invokable action can not be registered few times!");
        return;
    }
    // Identifier 0 is recorded like any other, so that the first registration of a run can be
    // looked up and removed too.
    gameActionInvokers->push_back(actionInvoker);
    if (HandlerList* list = ListOf(actionInvoker.triggerEvent)) list->push_back(actionInvoker.action);
}

void GameEvents::TriggerEvent(GameEvent gameEvent) {
    HandlerList* list = ListOf(gameEvent);
    if (!list) return;
    // The observer runs before the lists are examined, so it also sees events that have no
    // handlers.
    if (Observer()) Observer()(gameEvent);
    // Handlers of destroyed owners are dropped before the call, never called.
    std::erase_if(*list, [](const GameAction& a) { return !a.OwnerAlive(); });
    if (list->empty()) return;
    // A handler may register or unregister others while it runs, which would invalidate iterators
    // into the live list. With the copy, a handler added during the loop first runs at the next
    // trigger.
    const HandlerList snapshot = *list;
    for (const GameAction& action : snapshot) action();
}

void GameEvents::RemoveHandler(const GameActionInvoker& invoker) {
    HandlerList* list = ListOf(invoker.triggerEvent);
    if (!list) return;
    // One occurrence: the last-added entry equal to it (the same method on the same owner).
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (*it == invoker.action) {
            // A reverse iterator's base() lies one past its element. For a match at index 1,
            // it.base() is index 2 and next(it).base() is index 1, the entry to erase.
            list->erase(std::next(it).base());
            return;
        }
    }
}

void GameEvents::UnregisterEvent(uint32_t actionInvokerUID) {
    const GameActionInvoker* invoker = GetGameActionInvoker(actionInvokerUID);
    if (!invoker) return;
    // Must precede RemoveGameAction: invoker points into the registry, and erasing the record
    // would leave it dangling.
    RemoveHandler(*invoker);
    RemoveGameAction(actionInvokerUID);
}

void GameEvents::UnregisterAllEvents() {
    if (gameActionInvokers) {
        // RemoveHandler changes the event lists but not the registry, so this loop's iterators
        // stay valid.
        for (const GameActionInvoker& record : *gameActionInvokers)
            if (const GameActionInvoker* first = GetGameActionInvoker(record.actionUID)) RemoveHandler(*first);
    }
    // eventID is not reset, so an identifier kept from before the clearing does not match a later
    // automatic registration unless the 32-bit counter wraps.
    gameActionInvokers.emplace();
}

const GameActionInvoker* GameEvents::GetGameActionInvoker(uint32_t gameActionUID) {
    if (!gameActionInvokers) return nullptr;
    for (const GameActionInvoker& invoker : *gameActionInvokers)
        if (invoker.actionUID == gameActionUID) return &invoker;
    return nullptr;
}

bool GameEvents::GameActionExists(uint32_t gameActionUID) { return GetGameActionInvoker(gameActionUID) != nullptr; }

void GameEvents::RemoveGameAction(uint32_t gameActionUID) {
    if (!gameActionInvokers) return;
    std::erase_if(*gameActionInvokers, [&](const GameActionInvoker& i) { return i.actionUID == gameActionUID; });
}

void GameEvents::SetTriggerObserver(std::function<void(GameEvent)> observer) { Observer() = std::move(observer); }
