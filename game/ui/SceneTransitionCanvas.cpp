/*
 * Runs a scene change as a routine on one overlay, which instance() makes from a template and
 * keeps in _instance. LoadScene checks the name and starts LoadRoutine, which takes the waiting
 * caption, covers the screen, waits, asks for an advert and loads the scene.
 */
#include "game/ui/SceneTransitionCanvas.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/services/AdManager.h"

#include <utility>

FLIPFALL_REGISTER_COMPONENT(SceneTransitionCanvas);

SceneTransitionCanvas* SceneTransitionCanvas::instance() {
    if (SceneTransitionCanvas* live = _instance.Get()) return live;
    eng::Engine& engine = eng::Engine::Current();
    eng::SceneObject* source = eng::Resources::Load(kTemplatePath);
    if (!source) return nullptr;
    eng::SceneObject* overlay = engine.Instantiate(*source);
    overlay->SetSurvivesSceneLoads();
    _instance = overlay->GetComponent<SceneTransitionCanvas>();
    if (!_instance) eng::Log::Error(std::string(kTemplatePath) + " has no SceneTransitionCanvas");
    return _instance.Get();
}

void SceneTransitionCanvas::EnableTransition() {
    transitionEnabled = true;
    if (eng::CanvasGroup* g = group.Get()) g->blocksRaycasts = true;
    if (eng::Animator* a = animator.Get()) a->Play("transition-enable");
}

void SceneTransitionCanvas::DisableTransition() {
    transitionEnabled = false;
    if (eng::CanvasGroup* g = group.Get()) g->blocksRaycasts = false;
    if (eng::Animator* a = animator.Get()) a->Play("transition-disable");
}

bool SceneTransitionCanvas::SceneExists(const std::string& name) {
    eng::Engine& engine = eng::Engine::Current();
    if (engine.RequireScene(name)) return true;
    // Looks at _instance and not instance(), so a failed check does not build an overlay only to
    // uncover it.
    if (SceneTransitionCanvas* overlay = _instance.Get(); overlay && overlay->transitionEnabled)
        overlay->DisableTransition();
    return false;
}

void SceneTransitionCanvas::SayOnNextCover(std::string text) {
    if (SceneTransitionCanvas* overlay = instance()) overlay->nextCaption_ = std::move(text);
}

bool SceneTransitionCanvas::LoadScene(const std::string& name) {
    if (!SceneExists(name)) return false;
    SceneTransitionCanvas* overlay = instance();
    // Without an overlay the scene still changes, at once and with no cover, wait or advert.
    if (!overlay) {
        eng::Engine::Current().LoadScene(name);
        return true;
    }
    overlay->StartRoutine(overlay->LoadRoutine(name));
    return true;
}

// The name is taken by value because the routine still needs it after the wait, when the caller's
// string may be gone.
eng::Routine SceneTransitionCanvas::LoadRoutine(std::string name) {
    // Taking the caption out empties nextCaption_, so a text shows on one change only; an empty
    // one also clears the line left from the change before.
    const std::string said = std::exchange(nextCaption_, {});
    if (eng::Text* line = caption.Get()) line->text = said;
    EnableTransition();
    co_await eng::WaitSeconds{said.empty() ? sceneLoadingDelay : captionReadTime};
    // The ad manager decides by its own cooldown whether an advert shows.
    if (auto* ads = Tavrin::Monetization::AdManager::instance.Get()) ads->ShowInterstitial({});
    engine().LoadScene(name);
}
