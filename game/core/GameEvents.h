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
class GameAction {
public:
    GameAction() = default;

    /// `owner->*method`, for an owner that is an engine object (its destruction is noticed).
    template <class Owner>
        requires std::is_base_of_v<eng::Object, Owner>
    static GameAction Bind(Owner* owner, void (Owner::*method)()) {
        GameAction a;
        a.owner_ = owner;
        a.token_ = owner->Token();
        a.call_ = [owner, method] { (owner->*method)(); };
        a.SetKey(method);
        return a;
    }
    /// A free handler; `owner`, when given, ties its lifetime to an engine object. Copies of it are
    /// equal to each other and to nothing else.
    static GameAction From(std::function<void()> call, const eng::Object* owner = nullptr) {
        static uint64_t serial = 0;
        GameAction a;
        a.owner_ = owner;
        if (owner) a.token_ = owner->Token();
        a.call_ = std::move(call);
        a.SetKey(++serial);
        return a;
    }

    /// False once the owner is gone; such a handler is skipped and dropped.
    bool OwnerAlive() const { return !token_ || token_->alive; }
    void operator()() const {
        if (call_ && OwnerAlive()) call_();
    }
    explicit operator bool() const { return bool(call_); }
    bool operator==(const GameAction& o) const {
        return hasKey_ && o.hasKey_ && owner_ == o.owner_ && key_ == o.key_;
    }

private:
    template <class M>
    void SetKey(M method) {
        static_assert(sizeof(M) <= sizeof(key_));
        std::memcpy(key_.data(), &method, sizeof(M));
        hasKey_ = true;
    }

    const void* owner_ = nullptr;
    std::shared_ptr<eng::LifeToken> token_;
    std::function<void()> call_;
    std::array<unsigned char, 16> key_{};
    bool hasKey_ = false;
};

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
