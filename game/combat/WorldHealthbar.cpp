/*
 * Drives a bar that follows a target and shows a fill from 0 to 1. SetValue only stores a goal,
 * and OnLateUpdate then moves the shown value towards it frame by frame, while SetValueHard skips
 * the glide. Both end in ApplyScale, which derives the width from the scale recorded in OnCreate,
 * so that recording has to come before any value is shown.
 */
#include "game/combat/WorldHealthbar.h"

#include "engine/core/Engine.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(WorldHealthbar);

void WorldHealthbar::Describe(eng::TypeBuilder<WorldHealthbar>& t) {
    using W = WorldHealthbar;
    t.Field("followTarget", &W::followTarget)
        .Field("healthbarBackground", &W::healthbarBackground)
        .Field("followOffset", &W::followOffset)
        .Field("aboveSpriteRenderer", &W::aboveSpriteRenderer)
        .Field("belowSpriteRenderer", &W::belowSpriteRenderer)
        .Field("smoothTime", &W::smoothTime)
        .Field("value", &W::value)
        .Field("percistence", &W::percistence)
        .Operation("SetValue", &W::SetValue)
        .Operation("SetValueHard", &W::SetValueHard)
        .Operation("ShowHealthbar", &W::ShowHealthbar);
}

void WorldHealthbar::OnCreate() {
    t = &transform();
    startLocalScale = transform().localScale();
}

void WorldHealthbar::SetValue(float v) {
    targetValue = eng::Clamp01(v);
    calculate = true;
}

void WorldHealthbar::SetValueHard(float v) {
    value = eng::Clamp01(v);
    targetValue = value;
    calculate = false;
    ApplyScale();
}

void WorldHealthbar::ShowHealthbar(bool show) {
    if (eng::SpriteRenderer* above = aboveSpriteRenderer.Get()) above->SetEnabled(show);
    if (eng::SpriteRenderer* below = belowSpriteRenderer.Get()) below->SetEnabled(show);
}

void WorldHealthbar::ApplyScale() {
    // Scales from the recorded full size, not the current scale, so repeated calls don't compound:
    // full width 2 at value 0.25 gives 0.5.
    transform().SetLocalScale({value * startLocalScale.x, startLocalScale.y, startLocalScale.z});
}

// After every per-frame step, so the bar sits over the limb where it is drawn this frame.
void WorldHealthbar::OnLateUpdate() {
    const float dt = engine().time().deltaTime();
    if (calculate) {
        // Stops without snapping: with a target of 0.5 and a threshold of 0.01, a bar at 0.495
        // stays there.
        if (std::abs(targetValue - value) < percistence) {
            calculate = false;
        } else {
            value = eng::SmoothDamp(value, targetValue, smoothDamp, smoothTime * dt, dt);
            ApplyScale();
        }
    }
    if (const eng::Transform* target = followTarget.Get()) {
        // Half the full size, not the shrunken one, keeps the left end still as the fill drops:
        // target x 10, no offset, width 2 gives 9.
        const eng::Vec3 p = target->position() + followOffset - startLocalScale / 2.0f;
        transform().SetPosition({p.x, p.y, transform().position().z});
        if (eng::Transform* background = healthbarBackground.Get())
            background->SetPosition({p.x, p.y, background->position().z});
    }
}
