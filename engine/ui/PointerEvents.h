#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace eng {

enum class PointerButton { Left, Right, Middle };

/// What a pointer hit: the topmost raycast target under it.
struct RaycastResult {
    Ref<SceneObject> gameObject; // the object of the graphic that was hit; empty when none
    Vec2 screenPosition;         // px of the actual screen, y down
    int sortingOrder = 0;        // of the hit element's canvas
};

/// One pointer (the mouse as finger 0, or a real finger) as the interface sees it. Handed to every
/// handler; positions are pixels of the actual screen, origin top-left, y down.
struct PointerEventData {
    int pointerId = 0;  // the touch's finger id (0: the mouse)
    Vec2 position;      // px, now
    Vec2 delta;         // px moved since the last frame
    Vec2 pressPosition; // px where the press began
    PointerButton button = PointerButton::Left;
    Ref<SceneObject> pointerEnter;    // the object the pointer is over (the hit object)
    Ref<SceneObject> pointerPress;    // the object that took the press (receives up, maybe click)
    Ref<SceneObject> rawPointerPress; // the object hit at the press, handler or not
    Ref<SceneObject> pointerDrag;     // the object that takes drag events
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool eligibleForClick = false; // the press may still become a click
    bool dragging = false;         // past the drag threshold, drag events flowing
    bool useDragThreshold = true;  // a begin-drag handler may clear it to start dragging at once
    int clickCount = 0;
    double clickTime = 0.0; // real s of the last click
    Vec2 scrollDelta;       // mouse wheel notches this frame (scroll events only)
    bool used = false;      // a handler may mark the event as consumed

    bool IsPointerMoving() const { return delta.SqrLength() > 0.0f; }
};

// Handlers a component implements to hear about pointers. Down, up and click go to the first object
// from the hit object upwards that has a handler; enter and exit go to every object of the hit
// object's ancestry that the pointer comes onto or leaves.

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

/// Called at the press on the object that would take a drag, before any movement.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// A drag ended over this object.
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

/// The mouse wheel turned over this object.
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

} // namespace eng
