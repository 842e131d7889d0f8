#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"
#include "game/core/Callback.h"

/// The few moments of a level that many components react to.
enum class GameEvent : int32_t {
    on_initialization = 0,
    on_start_motion = 1,
    on_start_gameplay = 2,
    on_end_gameplay = 3,
    on_restart = 4,
};

template <>
struct eng::EnumNames<GameEvent> {
    static constexpr std::array<std::pair<GameEvent, const char*>, 5> entries{{
        {GameEvent::on_initialization, "on_initialization"},
        {GameEvent::on_start_motion, "on_start_motion"},
        {GameEvent::on_start_gameplay, "on_start_gameplay"},
        {GameEvent::on_end_gameplay, "on_end_gameplay"},
        {GameEvent::on_restart, "on_restart"},
    }};
};

/// A parameterless handler bound to its owner. Two actions are equal when they are the same method
/// on the same owner. A handler whose owner (an engine object) has been destroyed is never called.
using GameAction = Callback<>;

/// One registration on the bus.
struct GameActionInvoker {
    uint32_t actionUID = 0;
    GameAction action;
    GameEvent triggerEvent = GameEvent::on_initialization;
    bool allowMultiInvokation = false;

    GameActionInvoker() = default;
    GameActionInvoker(uint32_t actionUID_, GameEvent triggerEvent_, GameAction action_, bool allowMultiInvokation_)
        : actionUID(actionUID_), action(std::move(action_)), triggerEvent(triggerEvent_),
          allowMultiInvokation(allowMultiInvokation_) {}
};

/// The process-wide game event bus. Components register a handler for one event; the player raises
/// the events; the level controllers clear every registration before they leave a scene.
class GameEvents {
public:
    using HandlerList = std::vector<GameAction>;

    static inline HandlerList OnInitialization;
    static inline HandlerList OnStartMotion;
    static inline HandlerList OnStartGamePlay;
    static inline HandlerList OnEndGamePlay;
    static inline HandlerList OnRestart;
    static inline std::optional<std::vector<GameActionInvoker>> gameActionInvokers;
    static inline uint32_t eventID = 0;

    /// Registers under a fresh identifier, not multi-invokable.
    static void RegisterEvent(GameEvent gameEvent, GameAction action);
    static void RegisterEvent(GameActionInvoker actionInvoker);
    /// Calls every handler of the event in registration order, before it returns.
    static void TriggerEvent(GameEvent gameEvent);
    static void UnregisterEvent(uint32_t actionInvokerUID);
    static void UnregisterAllEvents();
    static const GameActionInvoker* GetGameActionInvoker(uint32_t gameActionUID);
    static bool GameActionExists(uint32_t gameActionUID);
    static void RemoveGameAction(uint32_t gameActionUID);

    /// Sees every raised event (the headless report lists them); not a registration.
    static void SetTriggerObserver(std::function<void(GameEvent)> observer);

private:
    static HandlerList* ListOf(GameEvent gameEvent);
    static void RemoveHandler(const GameActionInvoker& invoker);
};
