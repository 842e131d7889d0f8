/*
 * Turns an outfit property's number into something on screen: a bar scales its rectangle's width,
 * a label prints the number. Both are reached through the base class's virtual SetPropertyValue.
 * The bar multiplies the share it gets from FillFor by a full size captured at its first update.
 */
#include "game/outfit/OutfitPropertyDisplayer.h"

#include "game/player/StickmanPlayer.h"

#include <algorithm>
#include <cstdio>

FLIPFALL_REGISTER_COMPONENT(OutfitPropertyDisplayer);
FLIPFALL_REGISTER_COMPONENT(OutfitBarPropertyDisplayer);
FLIPFALL_REGISTER_COMPONENT(OutfitTextPropertyDisplayer);

void OutfitBarPropertyDisplayer::Describe(eng::TypeBuilder<OutfitBarPropertyDisplayer>& t) {
    t.Field("propertyName", &OutfitBarPropertyDisplayer::propertyName)
        .Field("value", &OutfitBarPropertyDisplayer::value)
        .Field("separationsAmount", &OutfitBarPropertyDisplayer::separationsAmount)
        .Field("propertyValueRect", &OutfitBarPropertyDisplayer::propertyValueRect)
        .Field("mode", &OutfitBarPropertyDisplayer::mode)
        .Operation("SetPropertyValue", &OutfitBarPropertyDisplayer::SetPropertyValue);
}

float OutfitBarPropertyDisplayer::FillFor(float v) const {
    // In integer mode the value snaps to a step: with 5 steps, 0.47 / 0.2 is about 2.35, which
    // rounds to 2 and fills 0.4. A step count of zero or less takes the plain clamp, so the
    // division below never sees it.
    if (mode == FloatPropertyDrawerMode::percistent || separationsAmount <= 0) return std::clamp(v, 0.0f, 1.0f);
    const float steps = float(separationsAmount);
    const int n = StickmanPlayer::RoundHalfToEven(v / (1.0f / steps));
    return std::clamp(float(n) / steps, 0.0f, 1.0f);
}

void OutfitBarPropertyDisplayer::SetPropertyValue(float v) {
    eng::UIRect* rect = propertyValueRect.Get();
    // The full size is read once, before the first resize; measuring it again would shrink the bar
    // at each call (200 at 0.5 gives 100, then 50). Without a rectangle the flag stays false, so a
    // later call can still capture it.
    if (rect && !initialized) {
        const eng::Vec2 size = rect->sizeDelta();
        startSizeDelta = {size.x, size.y, 0.0f};
        initialized = true;
    }
    value = v;
    if (rect) rect->SetSizeDelta({startSizeDelta.x * FillFor(v), startSizeDelta.y});
}

void OutfitTextPropertyDisplayer::Describe(eng::TypeBuilder<OutfitTextPropertyDisplayer>& t) {
    t.Field("propertyName", &OutfitTextPropertyDisplayer::propertyName)
        .Field("propertyValueText", &OutfitTextPropertyDisplayer::propertyValueText)
        .Field("propertyIcon", &OutfitTextPropertyDisplayer::propertyIcon)
        .Operation("SetPropertyValue", &OutfitTextPropertyDisplayer::SetPropertyValue);
}

void OutfitTextPropertyDisplayer::SetPropertyValue(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    if (eng::Text* label = propertyValueText.Get()) label->text = text;
}
