#pragma once

#include "engine/core/Ref.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/// A handler bound to its owner (the event bus's actions, the input events). Two callbacks are equal when they are the same
/// method on the same owner (or copies of one free handler), so a subscriber can leave by naming the
/// method again. A callback whose owner (an engine object) has been destroyed is never called.
template <class... Args> class Callback {
public:
    Callback() = default;

    /// `owner->*method`, for an owner that is an engine object (its destruction is noticed).
    template <class Owner>
    requires std::is_base_of_v<eng::Object, Owner>
    static Callback Bind(Owner* owner, void (Owner::*method)(Args...)) {
        Callback c;
        c.owner_ = owner;
        c.token_ = owner->Token();
        c.call_ = [owner, method](Args... args) { (owner->*method)(std::forward<Args>(args)...); };
        c.SetKey(method);
        return c;
    }
    /// A free handler; `owner`, when given, ties its lifetime to an engine object. Copies of it are
    /// equal to each other and to nothing else.
    static Callback From(std::function<void(Args...)> call, const eng::Object* owner = nullptr) {
        static uint64_t serial = 0;
        Callback c;
        c.owner_ = owner;
        if (owner) c.token_ = owner->Token();
        c.call_ = std::move(call);
        c.SetKey(++serial);
        return c;
    }

    bool OwnerAlive() const { return !token_ || token_->alive; }
    /// Callable: it has a handler and its owner still exists.
    bool Live() const { return call_ && OwnerAlive(); }
    void operator()(Args... args) const {
        if (Live()) call_(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return bool(call_); }
    bool operator==(const Callback& o) const {
        return hasKey_ && o.hasKey_ && owner_ == o.owner_ && key_ == o.key_;
    }

private:
    template <class K> void SetKey(K key) {
        static_assert(sizeof(K) <= sizeof(key_));
        std::memcpy(key_.data(), &key, sizeof(K));
        hasKey_ = true;
    }

    const void* owner_ = nullptr;
    std::shared_ptr<eng::LifeToken> token_;
    std::function<void(Args...)> call_;
    std::array<unsigned char, 16> key_{};
    bool hasKey_ = false;
};

/// A multicast event: callbacks run in the order they were attached; the same callback may be
/// attached more than once and then runs once per attachment. Callbacks whose owners are gone are
/// skipped and dropped. Attaching or detaching during a call takes effect from the next call.
template <class... Args> class CallbackList {
public:
    using Entry = Callback<Args...>;

    void Add(Entry callback) {
        if (callback) callbacks_.push_back(std::move(callback));
    }
    /// A free handler, tied to `owner` when one is given.
    void Add(std::function<void(Args...)> handler, const eng::Object* owner = nullptr) {
        Add(Entry::From(std::move(handler), owner));
    }
    /// Detaches one attachment of `callback` (the earliest); false when it is not attached.
    bool Remove(const Entry& callback) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
            if (*it == callback) {
                callbacks_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { callbacks_.clear(); }

    /// Attachments whose owners still exist.
    size_t count() const {
        size_t n = 0;
        for (const Entry& c : callbacks_)
            n += c.Live() ? 1 : 0;
        return n;
    }
    bool HasSubscribers() const { return count() > 0; }

    void Invoke(Args... args) {
        std::erase_if(callbacks_, [](const Entry& c) { return !c.OwnerAlive(); });
        if (callbacks_.empty()) return;
        // A copy, so that a handler may attach or detach while the list is walked; owners destroyed by
        // an earlier handler of this call are still skipped.
        const std::vector<Entry> current = callbacks_;
        for (const Entry& c : current)
            c(args...);
    }

private:
    std::vector<Entry> callbacks_;
};

/// The input events' names for the same things.
template <class... Args> using InputCallback = Callback<Args...>;
template <class... Args> using InputCallbackList = CallbackList<Args...>;
