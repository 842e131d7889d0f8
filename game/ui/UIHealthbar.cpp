#include "game/ui/UIHealthbar.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(UIHealthbar);

void UIHealthbar::Describe(eng::TypeBuilder<UIHealthbar>& t) {
    t.Field("healthbarStrip", &UIHealthbar::healthbarStrip)
        .Field("smoothTime", &UIHealthbar::smoothTime)
        .Field("value", &UIHealthbar::value)
        .Field("targetValue", &UIHealthbar::targetValue)
        .Field("percistence", &UIHealthbar::percistence)
        .Operation("SetValue", &UIHealthbar::SetValue);
}

void UIHealthbar::OnCreate() {
    if (const eng::UIRect* strip = healthbarStrip.Get()) startSizeDelta = strip->sizeDelta();
}

void UIHealthbar::SetValue(float v) {
    targetValue = std::clamp(v, 0.0f, 1.0f);
    calculate = true;
}

void UIHealthbar::OnUpdate() {
    if (!calculate) return;
    if (std::abs(targetValue - value) < percistence) {
        calculate = false;
        return;
    }
    const float dt = engine().time().deltaTime();
    if (dt <= 0.0f) return; // paused: the bar waits with the game
    value = eng::SmoothDamp(value, targetValue, smoothDamp, smoothTime * dt, dt);
    ApplyToStrip();
}

void UIHealthbar::ApplyToStrip() const {
    eng::UIRect* strip = healthbarStrip.Get();
    if (!strip) return;
    strip->SetSizeDelta({startSizeDelta.x, value * startSizeDelta.y});
    // A sliced strip cannot be drawn thinner than its borders, so an empty bar shows nothing; it comes
    // back when the bar grows again (a restart refills the health).
    if (eng::Graphic* graphic = strip->sceneObject().GetComponent<eng::Graphic>())
        graphic->SetEnabled(value >= kHiddenBelow);
}

