/*
 * Keeps a control's look and its click action in step with pointers and interactability. The
 * pointer handlers merely count; OnUpdate polls the resulting state, and ApplyState turns a change
 * into a new tint, set at once or faded over later updates. Clicks take a separate path through
 * Press to `onClick`. Tints reach the target graphic through SetStateTint, so its own `color`
 * stays untouched.
 */
#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Button);

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("transition", &Button::transition)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("colorMultiplier", &Button::colorMultiplier)
        .Field("fadeDuration", &Button::fadeDuration)
        .Field("onClick", &Button::onClick)
        .Operation("Press", &Button::Press);
}

bool Button::IsInteractable() const {
    return interactable && CanvasGroup::StateAt(sceneObject()).interactable;
}

SelectionState Button::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    // Held beats hovered: a pointer that leaves while still down keeps the button pressed until
    // OnPointerUp brings the count back to 0.
    if (pointersDown_ > 0) return SelectionState::Pressed;
    if (pointersInside_ > 0) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Graphic* Button::target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return sceneObject().GetComponent<Graphic>();
}

Color Button::StateColor(SelectionState state) const {
    Color c = normalColor;
    switch (state) {
    case SelectionState::Normal:
        c = normalColor;
        break;
    case SelectionState::Highlighted:
        c = highlightedColor;
        break;
    case SelectionState::Pressed:
        c = pressedColor;
        break;
    case SelectionState::Disabled:
        c = disabledColor;
        break;
    }
    return {c.r * colorMultiplier, c.g * colorMultiplier, c.b * colorMultiplier, c.a * colorMultiplier};
}

void Button::ApplyState(bool instant) {
    // Recorded before the graphic is looked up, so without one OnUpdate does not call this again
    // until the state changes.
    shownState_ = currentState();
    Graphic* g = target();
    if (!g) return;
    if (transition != SelectionTransition::ColorTint) {
        g->SetStateTint({1, 1, 1, 1});
        tinting_ = false;
        return;
    }
    // Starts from the tint on show, so a change halfway through a fade goes on without a jump.
    tintFrom_ = g->stateTint();
    tintTo_ = StateColor(shownState_);
    tintElapsed_ = 0.0f;
    tinting_ = !instant && fadeDuration > 0.0f;
    if (!tinting_) g->SetStateTint(tintTo_);
}

void Button::OnPointerEnter(PointerEventData&) {
    ++pointersInside_;
}
void Button::OnPointerExit(PointerEventData&) {
    // OnDisable zeroes both counts; an exit arriving after it must not leave -1 here, which would
    // swallow the next enter.
    pointersInside_ = std::max(0, pointersInside_ - 1);
}
void Button::OnPointerDown(PointerEventData&) {
    ++pointersDown_;
}
void Button::OnPointerUp(PointerEventData&) {
    pointersDown_ = std::max(0, pointersDown_ - 1);
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnEnable() {
    ApplyState(true);
}

void Button::OnUpdate() {
    if (currentState() != shownState_) ApplyState(false);
    if (!tinting_) return;
    Graphic* g = target();
    if (!g) return;
    tintElapsed_ += engine().time().unscaledDeltaTime();
    // With the default 0.1 s, 0.025 s elapsed gives t = 0.25: a fade from 1.0 to 0.78 then shows
    // 0.945.
    const float t = Clamp01(tintElapsed_ / fadeDuration);
    g->SetStateTint(Lerp(tintFrom_, tintTo_, t));
    if (t >= 1.0f) tinting_ = false;
}

void Button::OnDisable() {
    pointersInside_ = pointersDown_ = 0;
    // Asks for the Normal colour directly, since currentState() may still answer Disabled here.
    if (Graphic* g = target(); g && transition == SelectionTransition::ColorTint)
        g->SetStateTint(StateColor(SelectionState::Normal));
    shownState_ = SelectionState::Normal;
    tinting_ = false;
}

} // namespace eng
