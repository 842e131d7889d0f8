#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/// A list of subscribers called in subscription order. Subscribing or leaving during a call takes effect
/// from the next call.
template <class... Args> class MulticastEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Returns the subscription's id, for Unsubscribe.
    uint32_t Subscribe(Handler handler) {
        handlers_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }
    void Unsubscribe(uint32_t id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    size_t count() const { return handlers_.size(); }

    void Invoke(Args... args) const {
        if (handlers_.empty()) return;
        // A copy, so that a handler may subscribe or leave while the list is being walked.
        const std::vector<Entry> current = handlers_;
        for (const Entry& e : current)
            if (e.handler) e.handler(args...);
    }

private:
    struct Entry {
        uint32_t id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    uint32_t lastId_ = 0;
};
