#pragma once

#include "engine/assets/Reflection.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {

/// A call configured in data: the operation `operation` of the component of type `component` on
/// `target`, with `argument` when the operation takes one. In data:
///   {"target": "@Canvas/Menu", "component": "MenuCanvas", "operation": "Play", "argument": 2}
struct PersistentCall {
    Ref<SceneObject> target;
    std::string component; // registered component type name (a base type matches its subtypes)
    std::string operation; // operation name in that type's description
    Json argument;         // null when the operation takes none

    /// Performs the call; false (logged) when the target, component or operation is missing.
    bool Invoke() const;
};

/// A list of things to do when something happens (a button's click): calls configured in data, then
/// listeners added in code. Listeners can be replaced at run time; the data's calls stay.
class UiEvent {
public:
    std::vector<PersistentCall> calls; // from data

    /// Adds a listener; returns its id for RemoveListener.
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    /// Removes every listener added in code (the data's calls stay).
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return int(listeners_.size()); }
    /// The data's calls, then the listeners in the order they were added. A listener may change the
    /// list; the change counts from the next Invoke.
    void Invoke() const;

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

template <> struct Codec<PersistentCall> {
    static bool Read(const Json& j, PersistentCall& v, const ReadContext& ctx);
    static Json Write(const PersistentCall& v, const WriteContext& ctx);
    static std::string Text(const PersistentCall& v);
    static void Copy(const PersistentCall& src, PersistentCall& dst, const Remap& remap);
};

/// In data a UiEvent is the list of its calls; listeners added in code are not copied.
template <> struct Codec<UiEvent> {
    static bool Read(const Json& j, UiEvent& v, const ReadContext& ctx) {
        return Codec<std::vector<PersistentCall>>::Read(j, v.calls, ctx);
    }
    static Json Write(const UiEvent& v, const WriteContext& ctx) {
        return Codec<std::vector<PersistentCall>>::Write(v.calls, ctx);
    }
    static std::string Text(const UiEvent& v) { return Codec<std::vector<PersistentCall>>::Text(v.calls); }
    static void Copy(const UiEvent& src, UiEvent& dst, const Remap& remap) {
        Codec<std::vector<PersistentCall>>::Copy(src.calls, dst.calls, remap);
    }
};

} // namespace eng
