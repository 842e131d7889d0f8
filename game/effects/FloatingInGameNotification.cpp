/*
 * Two activities run side by side on a notification: a routine started on first enabling drives
 * opacity and ends its life, while the per-frame update places the icon and stretches the line to
 * the target. Either can destroy the object, the routine when its time is up and the update when
 * the target is out of reach and not followed. Creation records the line's scale, which the update
 * later divides by.
 */
#include "game/effects/FloatingInGameNotification.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

FLIPFALL_REGISTER_COMPONENT(FloatingInGameNotification);

namespace {

constexpr float kTinyDistance = 1e-5f; // m; below this a direction is taken as none

} // namespace

// For a target at (5, 0) turned 90 degrees at unit scale, an offset of (0, 1) ends the line at (5,
// 1) in world mode and at (4, 0) in local mode.
eng::Vec3 FloatingInGameNotification::TargetPoint(const eng::Transform& targetTransform) const {
    if (offsetType == TargetRelativeOffset::local) return targetTransform.TransformPoint(lineTargetOffset);
    return targetTransform.position() + lineTargetOffset;
}

void FloatingInGameNotification::OnCreate() {
    if (const eng::Transform* l = line.Get()) startLineSize = l->localScale();
}

void FloatingInGameNotification::OnEnable() {
    if (fadeStarted_) return;
    fadeStarted_ = true;
    StartRoutine(Fade());
}

eng::Routine FloatingInGameNotification::Fade() {
    float t = 0.0f;
    std::vector<eng::SpriteRenderer*> found;
    sceneObject().GetComponentsInChildren(found, true);
    // Handles rather than raw pointers, because the routine lives across frames and a child may be
    // destroyed meanwhile.
    std::vector<eng::Ref<eng::SpriteRenderer>> renderers(found.begin(), found.end());
    // A notification may carry words as well as pictures.
    std::vector<eng::TextRenderer*> foundTexts;
    sceneObject().GetComponentsInChildren(foundTexts, true);
    std::vector<eng::Ref<eng::TextRenderer>> texts(foundTexts.begin(), foundTexts.end());
    // The end test comes before the step, so the last opacity stays for one frame before removal.
    // With a life of 0.5 s and frames of 0.125 s, t goes 0.25, 0.5, 0.75, 1.0, and the fifth pass
    // destroys the object.
    for (;;) {
        if (t >= 1.0f) {
            engine().Destroy(sceneObject());
            co_return;
        }
        // A life of zero ends on the next step instead of dividing by it.
        t += alphaCurveTime > 0.0f ? engine().time().deltaTime() / alphaCurveTime : 1.0f;
        const float alpha = alphaCurve.Evaluate(t);
        for (const eng::Ref<eng::SpriteRenderer>& r : renderers)
            if (eng::SpriteRenderer* sr = r.Get()) sr->color.a = alpha;
        for (const eng::Ref<eng::TextRenderer>& r : texts)
            if (eng::TextRenderer* tr = r.Get()) tr->color.a = alpha;
        co_await eng::NextFrame{};
    }
}

void FloatingInGameNotification::OnUpdate() {
    const eng::Transform* targetTransform = target.Get();
    eng::Transform* iconTransform = icon.Get();
    if (!targetTransform || !iconTransform) return;

    const eng::Vec3 targetPoint = TargetPoint(*targetTransform);
    eng::Vec3 anchor = iconTransform->position() + lineAnchorOffset;
    bool vanish = false;
    if ((targetPoint - anchor).Length() > maxDistance) {
        if (enableFollowingTarget) {
            const eng::Vec3 iconPosition = iconTransform->position();
            const eng::Vec3 toTarget = targetPoint - iconPosition;
            const float distance = toTarget.Length();
            const eng::Vec3 d = distance > kTinyDistance ? toTarget * (1.0f / distance) : eng::Vec3{};
            // The clamp keeps a long frame from overshooting the resting point, which lies
            // maxDistance short of the target. At 0.02 s the share is 0.14, so an icon 5 m away
            // with a 3 m reach moves 0.28 m of its 2 m gap.
            const float share = std::clamp(engine().time().deltaTime() * kFollowRate, 0.0f, 1.0f);
            iconTransform->SetPosition(eng::Lerp(iconPosition, targetPoint - d * maxDistance, share));
            anchor = iconTransform->position() + lineAnchorOffset;
        } else {
            vanish = true;
        }
    }

    if (eng::Transform* lineTransform = line.Get()) {
        const eng::Vec3 v = targetPoint - anchor;
        const float m = v.Length();
        // The line's own scale multiplies the sprite size, so it is divided out: 3 m at a scale of
        // 0.5 needs a size of 6.
        if (eng::SpriteRenderer* sr = lineSr.Get())
            sr->size = {1.0f, startLineSize.y != 0.0f ? m / startLineSize.y : 0.0f};
        lineTransform->SetPosition(anchor + v * 0.5f);
        // The angle is measured from the right axis but the sprite stretches along its up axis,
        // hence the 90 degrees: a target straight above gives 0, one to the right gives -90.
        const float angle = m > kTinyDistance ? std::atan2(v.y, v.x) * eng::kRad2Deg - 90.0f : 0.0f;
        lineTransform->SetRotation(eng::Rotation{angle});
    }
    // Out of reach: gone at once (its memory is released at the end of the frame).
    if (vanish) engine().Destroy(sceneObject());
}
