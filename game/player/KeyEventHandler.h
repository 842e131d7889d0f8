#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// Something the back key closes (a dialog, a panel).
class ICloseEventHandler {
public:
    virtual ~ICloseEventHandler() = default;
    virtual void CloseEvent() = 0;
};

/// Sends the back (escape) key to whatever asked to be closed by it last. One handler at a time: the
/// back key closes it and forgets it. Lives on its own object, which survives scene loads.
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
    /// Closes the current handler and forgets it.
    void FireCloseEvent();

    void OnUpdate() override;

private:
    static inline eng::Ref<KeyEventHandler> _instance;
};
