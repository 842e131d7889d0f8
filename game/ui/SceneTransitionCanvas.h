#pragma once

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

/// The overlay that covers the screen between scenes. It survives scene loads: a scene change covers
/// the screen, waits half a second, asks for an interstitial and loads the next scene, which uncovers
/// it when it starts.
class SceneTransitionCanvas : public eng::Component {
    FLIPFALL_COMPONENT(SceneTransitionCanvas, eng::Component)
public:
    static constexpr const char* kTemplatePath = "UI/SceneTransitionCanvas";
    static constexpr float sceneLoadingDelay = 0.5f; // s of scaled time between covering and loading
    static constexpr float captionReadTime = 1.6f; // s of scaled time the cover stays when it says something

    static inline eng::Ref<SceneTransitionCanvas> _instance;
    eng::Ref<eng::Animator> animator; // plays "transition-enable" and "transition-disable"
    eng::Ref<eng::CanvasGroup> group; // takes the pointer while the screen is covered
    eng::Ref<eng::Text> caption;      // a line on the cover, when the scene change has something to say
    bool transitionEnabled = false;   // covered: true after the cover animation was started

    static void Describe(eng::TypeBuilder<SceneTransitionCanvas>& t) {
        t.Field("animator", &SceneTransitionCanvas::animator)
            .Field("group", &SceneTransitionCanvas::group)
            .Field("caption", &SceneTransitionCanvas::caption);
    }

    /// The live overlay, made from its template on first use.
    static SceneTransitionCanvas* instance();

    void EnableTransition();
    void DisableTransition();
    /// Covers the screen and loads `name`; the routine runs on the overlay itself, so the old scene's
    /// end does not cancel it. A scene that does not exist is not loaded (see SceneExists).
    static bool LoadScene(const std::string& name);
    /// The scene `name` is there to be loaded. When it is not, the error names it, the current scene
    /// stays and the screen is uncovered, so that the player is never left before a cover that does
    /// not lift.
    static bool SceneExists(const std::string& name);
    /// `text` shows on the cover of the next scene change, which then stays long enough to read it.
    static void SayOnNextCover(std::string text);

private:
    eng::Routine LoadRoutine(std::string name);
    std::string nextCaption_;
};
