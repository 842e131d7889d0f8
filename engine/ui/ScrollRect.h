#pragma once

#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRect.h"

namespace eng {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

template <> struct EnumNames<ScrollMovement> {
    static constexpr std::array<std::pair<ScrollMovement, const char*>, 3> entries{
        {{ScrollMovement::Unrestricted, "Unrestricted"},
         {ScrollMovement::Elastic, "Elastic"},
         {ScrollMovement::Clamped, "Clamped"}}};
};

/// A scroll view: a pointer dragging anywhere over it (its own graphic, or any child that does not
/// take drags itself) moves `content` inside `viewport`; let go, the content glides on and slows
/// down (inertia) and springs back inside the edges (elastic). Put a RectMask on the viewport to clip
/// the content to it. Positions are canvas units of the content's parent.
class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
    FLIPFALL_COMPONENT(ScrollRect, Component)
public:
    Ref<UIRect> content;  // the moving rectangle
    Ref<UIRect> viewport; // the visible window; none: this element
    bool horizontal = true;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Elastic;
    float elasticity = 0.1f; // s the spring back takes, roughly
    bool inertia = true;
    float decelerationRate = 0.135f; // fraction of the speed left after one second
    float scrollSensitivity = 40.0f; // canvas units per mouse-wheel notch

    static void Describe(TypeBuilder<ScrollRect>& t);

    /// Canvas units per second the content moves at.
    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    /// 0: the content's left (bottom) edge at the viewport's; 1: its right (top) edge at the viewport's.
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    void SetNormalizedPosition(Vec2 value) {
        SetNormalizedPosition(value.x, 0), SetNormalizedPosition(value.y, 1);
    }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 min;
        Vec2 max;
        Vec2 size() const { return max - min; }
    };
    /// Viewport and content bounds in the content's parent frame (content widened to the view when
    /// smaller, as its pivot says).
    bool ComputeBounds(Bounds& view, Bounds& content) const;
    /// How far the content must move to be back inside after moving it by `delta`.
    Vec2 CalculateOffset(const Bounds& view, const Bounds& content, Vec2 delta) const;
    bool PointerInContentParent(Vec2 screen, Vec2& out) const;
    void SetContentPosition(Vec2 position);
    void SetNormalizedPosition(float value, int axis);

    Vec2 velocity_;         // canvas units / s
    Vec2 pointerStart_;     // canvas units
    Vec2 contentStart_;     // canvas units
    Vec2 previousPosition_; // canvas units
    bool dragging_ = false;
    int dragPointer_ = -1;
};

} // namespace eng
