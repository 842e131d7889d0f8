/*
 * Fades groups of graphics below a root. Fade records one running routine for each root in
 * running_, and FadeRoutine steps the alpha once a frame, then sets the root's final active state.
 * FadeNative leaves the alpha to the graphics' own cross-fade and starts a routine only for the
 * root's state at the end.
 */
#include "game/ui/UIFader.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(UIFader);

std::vector<eng::Ref<eng::Graphic>> UIFader::CollectRenderers(eng::SceneObject& root,
                                                              const std::vector<eng::Ref<eng::Graphic>>& exceptions) {
    std::vector<eng::Graphic*> found;
    root.GetComponentsInChildren<eng::Graphic>(found, false);
    std::vector<eng::Ref<eng::Graphic>> out;
    out.reserve(found.size());
    for (eng::Graphic* g : found) {
        const bool excepted =
            std::any_of(exceptions.begin(), exceptions.end(), [&](const eng::Ref<eng::Graphic>& e) { return e.Get() == g; });
        if (!excepted) out.emplace_back(g);
    }
    return out;
}

void UIFader::Fade(FadeSettings s) {
    if (!canFade) return;
    const eng::Ref<eng::SceneObject> root = s.fadeGroupRoot;
    // Entries of finished fades are dropped in the same pass, so running_ does not grow with every
    // fade.
    std::erase_if(running_, [&root](Running& r) {
        if (r.root == root) r.routine.Stop();
        return r.root == root || !r.routine.IsRunning();
    });
    running_.push_back({root, StartRoutine(FadeRoutine(std::move(s)))});
}

eng::Routine UIFader::FadeRoutine(FadeSettings s) {
    eng::SceneObject* root = s.fadeGroupRoot.Get();
    if (!root) co_return;
    root->SetActive(true);
    float t = 0.0f;
    // Progress per second: 0.3 s gives about 3.33, so a frame of 0.03 s adds 0.1. A time of zero
    // avoids the division and ends the fade on the first frame whose delta is not tiny.
    const float speed = s.fadeTime > 0.0f ? 1.0f / s.fadeTime : 1e9f;
    // Collected after the root was activated, because inactive objects are left out.
    const std::vector<eng::Ref<eng::Graphic>> renderers = CollectRenderers(*root, s.fadeExceptions);
    auto setAlpha = [&](float a) {
        for (const auto& r : renderers)
            if (eng::Graphic* g = r.Get()) g->SetAlpha(a);
    };
    while (t < 1.0f) {
        t += engine().time().deltaTime() * speed;
        // The last step may carry t past 1; fading 1 to 0 at t = 1.1 gives -0.1, which the clamp
        // turns into 0.
        setAlpha(std::clamp(s.startAlpha + (s.endAlpha - s.startAlpha) * t, 0.0f, 1.0f));
        co_await eng::NextFrame{};
    }
    setAlpha(s.endAlpha);
    // The root is looked up again, since it may have been destroyed during the fade.
    if (eng::SceneObject* r = s.fadeGroupRoot.Get()) r->SetActive(s.activateRoot);
}

void UIFader::FadeNative(eng::SceneObject* graphicRoot, float startAlpha, float targetAlpha, float duration,
                         bool setRootActive, const std::vector<eng::Ref<eng::Graphic>>& exceptions,
                         bool ignoreTimeScale) {
    if (!graphicRoot) return;
    if (setRootActive) graphicRoot->SetActive(true);
    const auto graphics = CollectRenderers(*graphicRoot, exceptions);
    if (graphics.empty()) return;
    for (const auto& ref : graphics) {
        eng::Graphic* g = ref.Get();
        g->SetAlpha(startAlpha);
        g->CrossFadeAlpha(targetAlpha, duration, ignoreTimeScale);
    }
    StartRoutine(SetActiveLater(graphicRoot, duration, setRootActive));
}

eng::Routine UIFader::SetActiveLater(eng::Ref<eng::SceneObject> root, float seconds, bool active) {
    co_await eng::WaitRealtime{seconds};
    if (eng::SceneObject* r = root.Get()) r->SetActive(active);
}
