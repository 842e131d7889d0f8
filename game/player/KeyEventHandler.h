#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

/// Something the back key closes (a dialog, a panel).
class ICloseEventHandler {
public:
    virtual ~ICloseEventHandler() = default;
    virtual void CloseEvent() = 0;
};

/// Sends the back (escape) key to whatever asked to be closed by it last. One handler at a time: the
/// back key closes it and forgets it. Panels that open over others push their handler on top; once
/// such a panel has closed (by the back key or its own button) the handler it covered comes back, so
/// the back key always closes the topmost panel. Lives on its own object, which survives scene loads.
class KeyEventHandler : public eng::Component {
    FLIPFALL_COMPONENT(KeyEventHandler, eng::Component)
public:
    static constexpr const char* kObjectName = "KeyEventsHandler";

    eng::Ref<ICloseEventHandler> currentCloseHandler; // none when nothing waits for the back key

    static void Describe(eng::TypeBuilder<KeyEventHandler>& t) {
        t.Field("currentCloseHandler", &KeyEventHandler::currentCloseHandler)
            .Operation("FireCloseEvent", &KeyEventHandler::FireCloseEvent);
    }

    /// The handler, created on first use on a new "KeyEventsHandler" object.
    static KeyEventHandler* instance();

    /// Replaces the handler the back key closes.
    void SetCloseEventHandler(eng::Ref<ICloseEventHandler> handler);
    /// `handler` goes on top: the back key closes it first, and the current one comes back after it.
    /// Pushing the current handler again changes nothing.
    void PushCloseEventHandler(eng::Ref<ICloseEventHandler> handler);
    /// The panel of `handler` has closed: it is forgotten, and when it was on top (or the back key has
    /// just closed it) the handler it covered is the current one again.
    void RemoveCloseEventHandler(const ICloseEventHandler* handler);
    /// Closes the current handler and forgets it; the handler it covered comes back unless the closing
    /// set up another one.
    void FireCloseEvent();

    void OnUpdate() override;

private:
    /// The next live handler below the current one, taken off the stack.
    eng::Ref<ICloseEventHandler> PopCovered();

    static inline eng::Ref<KeyEventHandler> _instance;
    std::vector<eng::Ref<ICloseEventHandler>> covered_; // handlers under the current one, the last on top
};
