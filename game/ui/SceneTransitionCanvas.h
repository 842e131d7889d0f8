#pragma once

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"

/// The overlay that covers the screen between scenes. It survives scene loads: a scene change covers
/// the screen, waits half a second, asks for an interstitial and loads the next scene, which uncovers
/// it when it starts.
class SceneTransitionCanvas : public eng::Component {
    FLIPFALL_COMPONENT(SceneTransitionCanvas, eng::Component)
public:
    static constexpr const char* kTemplatePath = "UI/SceneTransitionCanvas";
    static constexpr float sceneLoadingDelay = 0.5f; // s of scaled time between covering and loading

    static inline eng::Ref<SceneTransitionCanvas> _instance;
    eng::Ref<eng::Animator> animator; // plays "transition-enable" and "transition-disable"
    eng::Ref<eng::CanvasGroup> group; // takes the pointer while the screen is covered
    bool transitionEnabled = false;   // covered: true after the cover animation was started

    static void Describe(eng::TypeBuilder<SceneTransitionCanvas>& t) {
        t.Field("animator", &SceneTransitionCanvas::animator).Field("group", &SceneTransitionCanvas::group);
    }

    /// The live overlay, made from its template on first use.
    static SceneTransitionCanvas* instance();

    void EnableTransition();
    void DisableTransition();
    /// Covers the screen and loads `name`; the routine runs on the overlay itself, so the old scene's
    /// end does not cancel it.
    static void LoadScene(const std::string& name);

private:
    eng::Routine LoadRoutine(std::string name);
};
