#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace eng {

enum class SelectionTransition { None, ColorTint };
enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

template <> struct EnumNames<SelectionTransition> {
    static constexpr std::array<std::pair<SelectionTransition, const char*>, 2> entries{
        {{SelectionTransition::None, "None"}, {SelectionTransition::ColorTint, "ColorTint"}}};
};

/// A pressable control: tints its target graphic by state (normal, highlighted while a pointer is
/// over it, pressed while held, disabled when not interactable) and calls `onClick` when a pointer
/// that pressed it is released over it. It is not interactable when `interactable` is off or a canvas
/// group above it says so; it still blocks pointers through its graphic then.
class Button final : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
    FLIPFALL_COMPONENT(Button, Component)
public:
    bool interactable = true;
    SelectionTransition transition = SelectionTransition::ColorTint;
    Ref<Graphic> targetGraphic; // none: the graphic on the same object
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f; // scales every state colour
    float fadeDuration = 0.1f;    // s of real time between state tints
    UiEvent onClick;

    static void Describe(TypeBuilder<Button>& t);

    /// Interactable by its own switch and every canvas group above it.
    bool IsInteractable() const;
    SelectionState currentState() const;
    /// The graphic that shows the state.
    Graphic* target() const;

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    /// Calls onClick as a click would (when interactable).
    void Press();

    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    Color StateColor(SelectionState state) const;
    void ApplyState(bool instant);

    int pointersInside_ = 0; // pointers over the button
    int pointersDown_ = 0;   // pointers holding it
    SelectionState shownState_ = SelectionState::Normal;
    Color tintFrom_{1.0f, 1.0f, 1.0f, 1.0f};
    Color tintTo_{1.0f, 1.0f, 1.0f, 1.0f};
    float tintElapsed_ = 0.0f; // s
    bool tinting_ = false;
};

} // namespace eng
