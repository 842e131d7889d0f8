#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Draw.h"

namespace eng {

/// A rectangle in an element's own layout frame: canvas units, x to the right, y up.
struct LayoutRect {
    float xMin = 0.0f;   // canvas units
    float yMin = 0.0f;   // canvas units, the bottom edge
    float width = 0.0f;  // canvas units
    float height = 0.0f; // canvas units

    constexpr Vec2 min() const { return {xMin, yMin}; }
    constexpr Vec2 max() const { return {xMin + width, yMin + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {xMin + width * 0.5f, yMin + height * 0.5f}; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= xMin && p.y >= yMin && p.x <= xMin + width && p.y <= yMin + height;
    }
    constexpr bool operator==(const LayoutRect&) const = default;
};

/// A planar affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    /// First `o`, then this.
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 Inverse() const;
    /// Keeps axes parallel to the screen's (no rotation or shear), so rectangles stay rectangles.
    bool AxisAligned() const { return std::abs(b) < 1e-5f && std::abs(c) < 1e-5f; }
    /// Average length one unit takes after the map (for border and text sizes).
    float UniformScale() const { return std::sqrt(std::abs(a * d - b * c)); }
};

/// Where an element sits: its rectangle in its own frame and the map from that frame to screen pixels.
struct Placement {
    LayoutRect rect;  // canvas units, own frame (the pivot at the origin)
    Affine2 toScreen; // own frame -> px of the actual screen, y down

    /// Bounding box of the rectangle on screen, px.
    Rect ScreenBounds() const;
    Vec2 ScreenCenter() const { return toScreen.Apply(rect.center()); }
    /// The rectangle contains a screen point (px).
    bool Contains(Vec2 screen) const { return rect.Contains(toScreen.Inverse().Apply(screen)); }
};

/// The layout rectangle of an interface element, placed inside its parent element's rectangle by
/// anchors and a pivot. Its scale and rotation are the scene object's transform (local scale x and y,
/// local angle), so animations of the transform move interface elements too; the transform's
/// position is not used. An element without a UIRect fills its parent.
class UIRect final : public Component {
    FLIPFALL_COMPONENT(UIRect, Component)
public:
    // Fields in data order; each a plain float so that clips can animate it.
    float anchorMinX = 0.5f;        // fraction of the parent's width where the left edge anchors
    float anchorMinY = 0.5f;        // fraction of the parent's height, the bottom edge
    float anchorMaxX = 0.5f;        // right edge
    float anchorMaxY = 0.5f;        // top edge
    float pivotX = 0.5f;            // fraction of own width: the point placed, rotated and scaled about
    float pivotY = 0.5f;            // fraction of own height
    float anchoredPositionX = 0.0f; // canvas units from the anchors' reference point to the pivot
    float anchoredPositionY = 0.0f; // canvas units, y up
    float sizeDeltaX = 100.0f;      // canvas units added to the distance between the anchors
    float sizeDeltaY = 100.0f;      // canvas units

    static void Describe(TypeBuilder<UIRect>& t);

    /// The object's UIRect, added when it has none.
    static UIRect& Of(SceneObject& object);

    Vec2 anchorMin() const { return {anchorMinX, anchorMinY}; }
    Vec2 anchorMax() const { return {anchorMaxX, anchorMaxY}; }
    Vec2 pivot() const { return {pivotX, pivotY}; }
    Vec2 anchoredPosition() const { return {anchoredPositionX, anchoredPositionY}; }
    Vec2 sizeDelta() const { return {sizeDeltaX, sizeDeltaY}; }
    void SetAnchorMin(Vec2 v) { anchorMinX = v.x, anchorMinY = v.y; }
    void SetAnchorMax(Vec2 v) { anchorMaxX = v.x, anchorMaxY = v.y; }
    void SetAnchors(Vec2 min, Vec2 max) { SetAnchorMin(min), SetAnchorMax(max); }
    void SetPivot(Vec2 v) { pivotX = v.x, pivotY = v.y; }
    void SetAnchoredPosition(Vec2 v) { anchoredPositionX = v.x, anchoredPositionY = v.y; }
    void SetSizeDelta(Vec2 v) { sizeDeltaX = v.x, sizeDeltaY = v.y; }
    /// The transform's local scale (x, y) and angle (degrees, counter-clockwise on screen).
    Vec2 localScale() const;
    void SetLocalScale(Vec2 scale);
    float localAngle() const;
    void SetLocalAngle(float degrees);

    /// Own rectangle in canvas units, against the parent's current rectangle.
    LayoutRect rect() const { return Placed().rect; }
    /// Width and height in canvas units.
    Vec2 size() const { return rect().size(); }
    /// Sets the size by changing sizeDelta (anchors stay).
    void SetSize(Vec2 size);
    /// Where the element is now, computed up through its parents.
    Placement Placed() const;
    Vec2 ScreenCenter() const { return Placed().ScreenCenter(); }
    Rect ScreenBounds() const { return Placed().ScreenBounds(); }

    /// The rectangle of an element with these layout values inside `parent`, and its map into the
    /// parent's frame. `rect` may be none (the element fills its parent).
    static void Layout(const UIRect* rect, Vec2 scale, float angleDegrees, const LayoutRect& parent,
                       LayoutRect& out, Affine2& toParent);
    /// The placement of `object` (any object under a canvas) computed up through its parents.
    static Placement PlacementOf(const SceneObject& object);
    /// The placement of a child, given its parent's.
    static Placement ChildPlacement(const SceneObject& child, const Placement& parent);
};

} // namespace eng
