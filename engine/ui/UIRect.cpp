/*
 * Turns anchors, pivot and size into rectangles and maps that lead to screen pixels. Layout does
 * the arithmetic for one element in its parent's frame, and ChildPlacement chains the result onto
 * the parent's map. PlacementOf climbs through the parents to a root canvas or the screen, then
 * builds the placements on the way back down. No placement is stored, so each query sees the
 * current fields and transforms.
 */
#include "engine/ui/UIRect.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiLookup.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(UIRect);

Affine2 Affine2::Inverse() const {
    const float det = a * d - b * c;
    // A map with a zero scale has no inverse. The all-zero map avoids dividing by zero and sends
    // each point to the origin.
    if (std::abs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Placement::ScreenBounds() const {
    // All four corners are mapped because a turn or the flip to y down can make any of them the
    // extreme one.
    const Vec2 corners[4] = {toScreen.Apply(rect.min()), toScreen.Apply({rect.xMin + rect.width, rect.yMin}),
                             toScreen.Apply(rect.max()),
                             toScreen.Apply({rect.xMin, rect.yMin + rect.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void UIRect::Describe(TypeBuilder<UIRect>& t) {
    t.Field("anchorMinX", &UIRect::anchorMinX)
        .Field("anchorMinY", &UIRect::anchorMinY)
        .Field("anchorMaxX", &UIRect::anchorMaxX)
        .Field("anchorMaxY", &UIRect::anchorMaxY)
        .Field("pivotX", &UIRect::pivotX)
        .Field("pivotY", &UIRect::pivotY)
        .Field("anchoredPositionX", &UIRect::anchoredPositionX)
        .Field("anchoredPositionY", &UIRect::anchoredPositionY)
        .Field("sizeDeltaX", &UIRect::sizeDeltaX)
        .Field("sizeDeltaY", &UIRect::sizeDeltaY);
}

UIRect& UIRect::Of(SceneObject& object) {
    if (UIRect* r = object.GetComponent<UIRect>()) return *r;
    return *object.AddComponent<UIRect>();
}

Vec2 UIRect::localScale() const {
    return transform().localScale().xy();
}

void UIRect::SetLocalScale(Vec2 scale) {
    transform().SetLocalScale({scale.x, scale.y, transform().localScale().z});
}

float UIRect::localAngle() const {
    return transform().localAngle();
}
void UIRect::SetLocalAngle(float degrees) {
    transform().SetLocalAngle(degrees);
}

void UIRect::SetSize(Vec2 size) {
    const Vec2 current = this->size();
    // Size is the anchor distance plus sizeDelta, so adding the difference is enough. With anchors
    // 200 apart and a delta of -20 the size is 180; asking for 150 makes the delta -50.
    SetSizeDelta(sizeDelta() + (size - current));
}

Placement UIRect::Placed() const {
    return PlacementOf(sceneObject());
}

void UIRect::Layout(const UIRect* rect, Vec2 scale, float angleDegrees, const LayoutRect& parent,
                    LayoutRect& out, Affine2& toParent) {
    Vec2 aMin{0, 0}, aMax{1, 1}, pivot{0.5f, 0.5f}, position{}, delta{};
    if (rect)
        aMin = rect->anchorMin(), aMax = rect->anchorMax(), pivot = rect->pivot(),
        position = rect->anchoredPosition(), delta = rect->sizeDelta();
    const Vec2 lo{parent.xMin + aMin.x * parent.width, parent.yMin + aMin.y * parent.height};
    const Vec2 hi{parent.xMin + aMax.x * parent.width, parent.yMin + aMax.y * parent.height};
    // Anchors that coincide give a size of just delta; anchors at 0 and 1 in a parent 800 wide
    // with delta -20 give 780.
    const Vec2 size = hi - lo + delta;
    const Vec2 pivotAt{lo.x + (hi.x - lo.x) * pivot.x + position.x,
                       lo.y + (hi.y - lo.y) * pivot.y + position.y};
    out = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    float cs = 1.0f, sn = 0.0f; // most elements are not turned: no trigonometry for them
    if (angleDegrees != 0.0f) {
        const float r = angleDegrees * kDeg2Rad;
        cs = std::cos(r), sn = std::sin(r);
    }
    // The columns scale first, then turn, then move the pivot to its place. The pivot is the
    // origin of the own frame, so it stays fixed under scale and angle.
    toParent = {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pivotAt.x, pivotAt.y};
}

Placement UIRect::ChildPlacement(const SceneObject& child, const Placement& parent) {
    const Transform& t = child.transform();
    Placement p;
    Affine2 toParent;
    Layout(FindExactComponent<UIRect>(child), t.localScale().xy(), t.localAngle(), parent.rect, p.rect,
           toParent);
    // The right-hand map applies first: own frame to parent, then parent to screen.
    p.toScreen = parent.toScreen * toParent;
    return p;
}

Placement UIRect::PlacementOf(const SceneObject& object) {
    const SceneObject* parent = object.parentObject();
    // Only a root canvas ends the climb here; a nested one is laid out like any other element.
    if (const Canvas* canvas = FindExactComponent<Canvas>(object); canvas && canvas->isRootCanvas())
        return canvas->RootPlacement();
    if (!parent) {
        const Input* input = object.engine().GetSystem<Input>();
        return Canvas::ScreenPlacement(input ? input->screenSize() : Input::kReferenceResolution, 1.0f);
    }
    return ChildPlacement(object, PlacementOf(*parent));
}

} // namespace eng
