#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "game/core/Callback.h"

#include <array>
#include <utility>
#include <vector>

/// What the pointer is doing to a button.
enum class CustomButtonState { none = 0, hovered = 1, pressed = 2 };
/// Whether a finger holds the button down.
enum class CustomButtonPressureState { released = 0, pressed = 1 };
/// The five pointer notifications a callback can be attached to.
enum class CustomButtonEventType {
    click = 0,
    pointer_down = 1,
    pointer_enter = 2,
    pointer_exit = 3,
    pointer_up = 4
};

template <> struct eng::EnumNames<CustomButtonState> {
    static constexpr std::array<std::pair<CustomButtonState, const char*>, 3> entries{{
        {CustomButtonState::none, "none"},
        {CustomButtonState::hovered, "hovered"},
        {CustomButtonState::pressed, "pressed"},
    }};
};

template <> struct eng::EnumNames<CustomButtonPressureState> {
    static constexpr std::array<std::pair<CustomButtonPressureState, const char*>, 2> entries{{
        {CustomButtonPressureState::released, "released"},
        {CustomButtonPressureState::pressed, "pressed"},
    }};
};

template <> struct eng::EnumNames<CustomButtonEventType> {
    static constexpr std::array<std::pair<CustomButtonEventType, const char*>, 5> entries{{
        {CustomButtonEventType::click, "click"},
        {CustomButtonEventType::pointer_down, "pointer_down"},
        {CustomButtonEventType::pointer_enter, "pointer_enter"},
        {CustomButtonEventType::pointer_exit, "pointer_exit"},
        {CustomButtonEventType::pointer_up, "pointer_up"},
    }};
};

/// A handler of a button's pointer notification; it gets the pointer's data.
using CustomButtonAction = InputCallback<eng::PointerEventData&>;

/// The base of every touch control: follows the pointer's state over an interface element and
/// passes each notification on to the callbacks attached to it. A finger that slides off a held
/// button leaves it pressed until the finger lifts.
class CustomButton : public eng::Component,
                     public eng::IPointerDownHandler,
                     public eng::IPointerUpHandler,
                     public eng::IPointerEnterHandler,
                     public eng::IPointerExitHandler,
                     public eng::IPointerClickHandler {
    FLIPFALL_COMPONENT(CustomButton, eng::Component)
public:
    using Event = InputCallbackList<eng::PointerEventData&>;

    CustomButtonState customButtonState = CustomButtonState::none;
    CustomButtonPressureState customButtonPressureState = CustomButtonPressureState::released;
    Event OnPointerClickEvent;
    Event OnPointerDownEvent;
    Event OnPointerEnterEvent;
    Event OnPointerExitEvent;
    Event OnPointerUpEvent;
    /// Every callback attached through AddEvent, with the event it went to.
    std::vector<std::pair<CustomButtonAction, CustomButtonEventType>> cachedEventActions;

    static void Describe(eng::TypeBuilder<CustomButton>& t) {
        t.Field("customButtonState", &CustomButton::customButtonState)
            .Field("customButtonPressureState", &CustomButton::customButtonPressureState);
    }

    /// Attaches `callback` to the event of `type`; a callback already recorded is attached again, but
    /// its first record stays (and the duplicate is logged).
    void AddEvent(CustomButtonEventType type, CustomButtonAction callback);
    /// Detaches a recorded callback once from the event it was recorded for and forgets it.
    void RemoveEvent(const CustomButtonAction& callback);
    /// The event of a notification type.
    Event& EventOf(CustomButtonEventType type);

    /// A finger holds the button.
    bool IsHeld() const { return customButtonPressureState == CustomButtonPressureState::pressed; }

    // The base handling; controls that override one call it first.
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnPointerEnter(eng::PointerEventData& eventData) override;
    void OnPointerExit(eng::PointerEventData& eventData) override;
    void OnPointerClick(eng::PointerEventData& eventData) override;
};
