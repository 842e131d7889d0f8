/*
 * Sends the Escape key to one current close handler and keeps the handlers it covered on a stack,
 * latest last. Removing the current one, or closing it without a successor, brings back the most
 * recently covered handler whose reference is not empty.
 */
#include "game/player/KeyEventHandler.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

#include <utility>

FLIPFALL_REGISTER_COMPONENT(KeyEventHandler);

KeyEventHandler* KeyEventHandler::instance() {
    if (KeyEventHandler* existing = _instance.Get()) return existing;
    eng::Engine* engine = eng::Engine::CurrentIfAny();
    if (!engine) return nullptr;
    if (KeyEventHandler* placed = engine->FindComponent<KeyEventHandler>(true)) {
        _instance = placed;
        return placed;
    }
    eng::SceneObject& object = engine->CreateObject(kObjectName);
    object.SetSurvivesSceneLoads();
    _instance = object.AddComponent<KeyEventHandler>();
    return _instance.Get();
}

// Replaces the current handler without covering it, so the old one is not kept for later; the
// covered ones stay as they are.
void KeyEventHandler::SetCloseEventHandler(eng::Ref<ICloseEventHandler> handler) {
    currentCloseHandler = std::move(handler);
}

void KeyEventHandler::PushCloseEventHandler(eng::Ref<ICloseEventHandler> handler) {
    if (!handler || currentCloseHandler == handler) return;
    // Keeps a handler from being listed twice: with A covered by B, pushing A again leaves only B
    // covered and A current.
    std::erase(covered_, handler);
    if (currentCloseHandler) covered_.push_back(currentCloseHandler);
    currentCloseHandler = std::move(handler);
}

void KeyEventHandler::RemoveCloseEventHandler(const ICloseEventHandler* handler) {
    std::erase_if(covered_, [&](const eng::Ref<ICloseEventHandler>& h) { return !h || h.Get() == handler; });
    // An empty current slot is refilled as well, even when the removed handler was a covered one
    // or unknown.
    if (!currentCloseHandler || currentCloseHandler == handler) currentCloseHandler = PopCovered();
}

eng::Ref<ICloseEventHandler> KeyEventHandler::PopCovered() {
    while (!covered_.empty()) {
        eng::Ref<ICloseEventHandler> below = std::move(covered_.back());
        covered_.pop_back();
        if (below) return below;
    }
    return {};
}

void KeyEventHandler::FireCloseEvent() {
    // Forgotten before it is called, so that a handler its closing sets up (a dialog opening another)
    // is the one the next back key closes.
    eng::Ref<ICloseEventHandler> handler = std::exchange(currentCloseHandler, {});
    if (ICloseEventHandler* h = handler.Get()) h->CloseEvent();
    // Skipped when closing has put a new handler in place; the covered ones then stay below it.
    if (!currentCloseHandler) currentCloseHandler = PopCovered();
}

void KeyEventHandler::OnUpdate() {
    if (eng::Input::Of(engine()).GetKeyDown("Escape")) FireCloseEvent();
}
