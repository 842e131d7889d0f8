#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "game/core/SinglentonComponent.h"

#include <vector>

/// One fade request: a group of interface elements below a root, from one alpha to another.
struct FadeSettings {
    eng::Ref<eng::SceneObject> fadeGroupRoot; // every element renderer below it takes part
    float startAlpha = 0.0f;
    float endAlpha = 0.0f;
    float fadeTime = 0.0f;                              // s of scaled time
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // renderers below the root left untouched
    bool activateRoot = false;                          // the root's active state when the fade ends

    /// A panel shown (alpha 0 to 1, the root active) or hidden (1 to 0, the root inactive at the end)
    /// over `fadeTime` seconds.
    static FadeSettings Panel(eng::SceneObject* root, bool show, float fadeTime,
                              std::vector<eng::Ref<eng::Graphic>> exceptions) {
        FadeSettings s;
        s.fadeGroupRoot = root;
        s.startAlpha = show ? 0.0f : 1.0f;
        s.endAlpha = show ? 1.0f : 0.0f;
        s.fadeTime = fadeTime;
        s.fadeExceptions = std::move(exceptions);
        s.activateRoot = show;
        return s;
    }
};

/// Runs every panel fade of the scene. Any number of fades may run at once; a new fade of a root
/// replaces one of that root still running, so that a panel shown again while it was fading out is not
/// hidden when the old fade ends.
class UIFader : public SinglentonComponent<UIFader> {
    FLIPFALL_COMPONENT(UIFader, SinglentonComponent<UIFader>)
public:
    static inline float standartFadeInTime = 0.2f;  // s
    static inline float standartFadeOutTime = 0.3f; // s
    bool canFade = true;                            // when false, fade requests are ignored

    static void Describe(eng::TypeBuilder<UIFader>& t) { t.Field("canFade", &UIFader::canFade); }

    void Fade(FadeSettings s);
    /// Stops every fade; renderers keep their alpha and roots their active state.
    void StopFade() { StopAllRoutines(); }
    /// A fade through the toolkit's own cross-fade of graphics.
    void FadeNative(eng::SceneObject* graphicRoot, float startAlpha, float targetAlpha, float duration,
                    bool setRootActive, const std::vector<eng::Ref<eng::Graphic>>& exceptions,
                    bool ignoreTimeScale);
    void FadeCanvas() {}

    /// The element renderers of `root` and its active descendants, in hierarchy order, less `exceptions`.
    static std::vector<eng::Ref<eng::Graphic>>
    CollectRenderers(eng::SceneObject& root, const std::vector<eng::Ref<eng::Graphic>>& exceptions);

private:
    struct Running {
        eng::Ref<eng::SceneObject> root;
        eng::RoutineHandle routine;
    };
    std::vector<Running> running_; // the fades started by Fade, by root

    eng::Routine FadeRoutine(FadeSettings s);
    eng::Routine SetActiveLater(eng::Ref<eng::SceneObject> root, float seconds, bool active);
};
