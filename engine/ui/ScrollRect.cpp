/*
 * Moves a content rectangle inside a view in answer to drags, the mouse wheel and leftover speed.
 * Drag and wheel handlers turn pointer data into a wanted anchored position, CalculateOffset says
 * how far that lies outside the edges, and SetContentPosition writes it on the unlocked axes. The
 * late update then springs or glides the content while no drag holds it, and samples its speed
 * while one does, so that a release carries on at that speed. The geometry is worked out in the
 * frame of the content's parent, from bounds that ComputeBounds measures afresh for each call.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Engine.h"

#include <limits>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(ScrollRect);

void ScrollRect::Describe(TypeBuilder<ScrollRect>& t) {
    t.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

namespace {

void Include(Vec2 p, Vec2& lo, Vec2& hi) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
}

/// The corners of `p`'s rectangle through `map`, as a box.
void BoxOf(const Placement& p, const Affine2& map, Vec2& lo, Vec2& hi) {
    const LayoutRect& r = p.rect;
    const Affine2 m = map * p.toScreen;
    lo = hi = m.Apply(r.min());
    Include(m.Apply({r.xMin + r.width, r.yMin}), lo, hi);
    Include(m.Apply(r.max()), lo, hi);
    Include(m.Apply({r.xMin, r.yMin + r.height}), lo, hi);
}

float Component2(Vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void SetComponent(Vec2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

/// How far an elastic edge gives when pulled `overStretch` past it in a view `viewSize` long.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    // Grows ever more slowly and stays below viewSize: a pull of 20 in a view of 100 gives (1 - 1
    // / 1.11) * 100, about 9.9, with the sign of the pull.
    return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretch < 0 ? -1.0f : 1.0f);
}

} // namespace

bool ScrollRect::ComputeBounds(Bounds& view, Bounds& bounds) const {
    const UIRect* c = content.Get();
    if (!c) return false;
    const SceneObject* parent = c->sceneObject().parentObject();
    const Placement parentPlacement = parent ? UIRect::PlacementOf(*parent) : Placement{};
    // Both boxes go from the screen into the parent's frame, so that distances between them can be
    // added straight to the content's anchored position.
    const Affine2 toParent = parentPlacement.toScreen.Inverse();
    const UIRect* v = viewport.Get();
    const Placement viewPlacement = v ? v->Placed() : UIRect::PlacementOf(sceneObject());
    BoxOf(viewPlacement, toParent, view.min, view.max);
    BoxOf(c->Placed(), toParent, bounds.min, bounds.max);
    // Content smaller than the view fills it, as far as its pivot says, so that it cannot wander.
    const Vec2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = Component2(view.size(), axis) - Component2(bounds.size(), axis);
        if (excess > 0.0f) {
            const float p = Component2(pivot, axis);
            // With a view 100 high, content 60 high and a pivot y of 1, the excess is 40: min
            // drops by 40 and max stays, so the content rests with its top at the view's top.
            SetComponent(bounds.min, axis, Component2(bounds.min, axis) - excess * p);
            SetComponent(bounds.max, axis, Component2(bounds.max, axis) + excess * (1.0f - p));
        }
    }
    return true;
}

Vec2 ScrollRect::CalculateOffset(const Bounds& view, const Bounds& bounds, Vec2 delta) const {
    Vec2 offset;
    if (movementType == ScrollMovement::Unrestricted) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        // A view of 0 to 100 and bounds of -50 to 150 moved by 70 give lo = 20, so the offset is
        // -20. ComputeBounds makes the bounds at least as long as the view, so both edges cannot
        // be inside at once.
        const float lo = Component2(bounds.min, axis) + Component2(delta, axis);
        const float hi = Component2(bounds.max, axis) + Component2(delta, axis);
        const float viewLo = Component2(view.min, axis), viewHi = Component2(view.max, axis);
        // The content's low edge may not come inside the view, nor its high edge.
        if (lo > viewLo + 0.001f)
            SetComponent(offset, axis, viewLo - lo);
        else if (hi < viewHi - 0.001f)
            SetComponent(offset, axis, viewHi - hi);
    }
    return offset;
}

bool ScrollRect::PointerInContentParent(Vec2 screen, Vec2& out) const {
    const UIRect* c = content.Get();
    if (!c) return false;
    const SceneObject* parent = c->sceneObject().parentObject();
    const Placement p = parent ? UIRect::PlacementOf(*parent) : Placement{};
    out = p.toScreen.Inverse().Apply(screen);
    return true;
}

void ScrollRect::SetContentPosition(Vec2 position) {
    UIRect* c = content.Get();
    if (!c) return;
    Vec2 p = c->anchoredPosition();
    if (horizontal) p.x = position.x;
    if (vertical) p.y = position.y;
    c->SetAnchoredPosition(p);
}

float ScrollRect::horizontalNormalizedPosition() const {
    Bounds view, bounds;
    if (!ComputeBounds(view, bounds)) return 0.0f;
    const float hidden = bounds.size().x - view.size().x;
    if (hidden <= 0.0f) return view.min.x > bounds.min.x ? 1.0f : 0.0f;
    return (view.min.x - bounds.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() const {
    Bounds view, bounds;
    if (!ComputeBounds(view, bounds)) return 0.0f;
    const float hidden = bounds.size().y - view.size().y;
    if (hidden <= 0.0f) return view.min.y > bounds.min.y ? 1.0f : 0.0f;
    return (view.min.y - bounds.min.y) / hidden;
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    UIRect* c = content.Get();
    Bounds view, bounds;
    if (!c || !ComputeBounds(view, bounds)) return;
    const float hidden = Component2(bounds.size(), axis) - Component2(view.size(), axis);
    // Value 0 lines up the low edges and 1 the high ones. With 200 units hidden and the view
    // starting at 0, a value of 0.5 wants the content's low edge at -100.
    const float wantedMin = Component2(view.min, axis) - value * hidden;
    const float move = wantedMin - Component2(bounds.min, axis);
    Vec2 p = c->anchoredPosition();
    SetComponent(p, axis, Component2(p, axis) + move);
    if (std::abs(move) > 0.01f) c->SetAnchoredPosition(p);
    velocity_ = {};
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !content.Get()) return;
    if (dragging_ && eventData.pointerId != dragPointer_) return; // one finger scrolls at a time
    // From where the finger went down, so that the content stays under it past the drag threshold.
    if (!PointerInContentParent(eventData.pressPosition, pointerStart_)) return;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
    dragPointer_ = eventData.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.pointerId != dragPointer_) return;
    Vec2 local;
    UIRect* c = content.Get();
    Bounds view, bounds;
    if (!c || !PointerInContentParent(eventData.position, local) || !ComputeBounds(view, bounds)) return;
    // Worked out from the start of the drag, not from the last event, so that clamping or rubber
    // on one event does not build up into the next.
    Vec2 position = contentStart_ + (local - pointerStart_);
    const Vec2 offset = CalculateOffset(view, bounds, position - c->anchoredPosition());
    position += offset;
    if (movementType == ScrollMovement::Elastic) {
        // The offset has just put the content on its edge; taking the softened part off again lets
        // it hang over. An offset of -20 in a view of 100 leaves it about 9.9 past the edge.
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.pointerId != dragPointer_) return;
    // velocity_ is left as it is, so that OnLateUpdate can glide on from it.
    dragging_ = false;
    dragPointer_ = -1;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    UIRect* c = content.Get();
    if (!c) return;
    Vec2 delta = eventData.scrollDelta;
    delta.y = -delta.y; // the wheel turned away from the user shows what lies above
    if (vertical && !horizontal) {
        // A view that scrolls one way takes the stronger of the two wheel axes, so a sideways
        // wheel still moves a vertical list.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    } else if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vec2 position = c->anchoredPosition() + delta * scrollSensitivity;
    Bounds view, bounds;
    if (movementType == ScrollMovement::Clamped && ComputeBounds(view, bounds))
        position += CalculateOffset(view, bounds, position - c->anchoredPosition());
    SetContentPosition(position);
}

void ScrollRect::OnLateUpdate() {
    UIRect* c = content.Get();
    Bounds view, bounds;
    if (!c || !ComputeBounds(view, bounds)) return;
    const float dt = engine().time().unscaledDeltaTime();
    // A zero step would divide by zero in the speed sample below.
    if (dt <= 0.0f) return;
    const Vec2 offset = CalculateOffset(view, bounds, {});
    if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float speed = Component2(velocity_, axis);
            if (movementType == ScrollMovement::Elastic && Component2(offset, axis) != 0.0f) {
                const float p = Component2(position, axis);
                SetComponent(position, axis,
                             SmoothDamp(p, p + Component2(offset, axis), speed, elasticity, dt));
                if (std::abs(speed) < 1.0f) speed = 0.0f;
            } else if (inertia) {
                // The power makes the slowdown the same at any frame rate: at 0.135, a speed of
                // 1000 is 135 after one second. It never reaches zero by itself, hence the cut-off
                // below 1.
                speed *= std::pow(decelerationRate, dt);
                if (std::abs(speed) < 1.0f) speed = 0.0f;
                SetComponent(position, axis, Component2(position, axis) + speed * dt);
            } else {
                speed = 0.0f;
            }
            SetComponent(velocity_, axis, speed);
        }
        // The bounds were measured before this move, so the delta is taken from the anchored
        // position, which is still the old one.
        if (movementType == ScrollMovement::Clamped)
            position += CalculateOffset(view, bounds, position - c->anchoredPosition());
        SetContentPosition(position);
    }
    if (dragging_ && inertia) {
        const Vec2 now = (c->anchoredPosition() - previousPosition_) / dt;
        // Blends in the newest speed to even out jerky movement: a step of 0.02 s gives it a
        // weight of 0.2, and from 0.1 s on it replaces the old one.
        velocity_ = Lerp(velocity_, now, std::min(1.0f, dt * 10.0f));
    }
    if (!horizontal) velocity_.x = 0.0f;
    if (!vertical) velocity_.y = 0.0f;
    previousPosition_ = c->anchoredPosition();
}

void ScrollRect::OnDisable() {
    // With the drag dropped, later OnDrag calls do nothing until a new OnBeginDrag, and no speed
    // is left to glide on when enabled again.
    dragging_ = false;
    dragPointer_ = -1;
    velocity_ = {};
}

} // namespace eng
