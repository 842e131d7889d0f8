/*
 * Turns pointer notifications into a button's two states and passes each one to the matching
 * callback list. State changes are stored before the event is invoked, so a callback already reads
 * the updated values. Down and up set the pressure state; enter and exit read it to decide whether
 * they may touch the other one.
 */
#include "game/player/CustomButton.h"

#include "engine/core/Log.h"

FLIPFALL_REGISTER_COMPONENT(CustomButton);

void CustomButton::AddEvent(CustomButtonEventType type, CustomButtonAction callback) {
    EventOf(type).Add(callback);
    for (const auto& [cached, cachedType] : cachedEventActions)
        if (cached == callback) {
            eng::Log::Error("Same event action added!");
            return;
        }
    cachedEventActions.emplace_back(std::move(callback), type);
}

void CustomButton::RemoveEvent(const CustomButtonAction& callback) {
    for (auto it = cachedEventActions.begin(); it != cachedEventActions.end(); ++it)
        if (it->first == callback) {
            // The record supplies the event, so it is read before the erase destroys it. Returning
            // at once keeps the loop from advancing an invalidated iterator.
            EventOf(it->second).Remove(callback);
            cachedEventActions.erase(it);
            return;
        }
}

CustomButton::Event& CustomButton::EventOf(CustomButtonEventType type) {
    switch (type) {
    case CustomButtonEventType::click:
        return OnPointerClickEvent;
    case CustomButtonEventType::pointer_down:
        return OnPointerDownEvent;
    case CustomButtonEventType::pointer_enter:
        return OnPointerEnterEvent;
    case CustomButtonEventType::pointer_exit:
        return OnPointerExitEvent;
    // Handled by the return after the switch, so that every path, even a value outside the enum,
    // yields a valid reference.
    case CustomButtonEventType::pointer_up:
        break;
    }
    return OnPointerUpEvent;
}

void CustomButton::OnPointerDown(eng::PointerEventData& eventData) {
    customButtonState = CustomButtonState::pressed;
    customButtonPressureState = CustomButtonPressureState::pressed;
    OnPointerDownEvent.Invoke(eventData);
}

void CustomButton::OnPointerUp(eng::PointerEventData& eventData) {
    // The release counts as hovering; an exit that follows finds the pressure released and clears
    // the state to none.
    customButtonState = CustomButtonState::hovered;
    customButtonPressureState = CustomButtonPressureState::released;
    OnPointerUpEvent.Invoke(eventData);
}

void CustomButton::OnPointerEnter(eng::PointerEventData& eventData) {
    if (customButtonPressureState == CustomButtonPressureState::released)
        customButtonState = CustomButtonState::hovered;
    OnPointerEnterEvent.Invoke(eventData);
}

void CustomButton::OnPointerExit(eng::PointerEventData& eventData) {
    if (customButtonPressureState == CustomButtonPressureState::released)
        customButtonState = CustomButtonState::none;
    OnPointerExitEvent.Invoke(eventData);
}

void CustomButton::OnPointerClick(eng::PointerEventData& eventData) {
    OnPointerClickEvent.Invoke(eventData);
}
