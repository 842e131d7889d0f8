#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/render/Draw.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRect.h"

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace eng {

class Canvas;
class RenderSystem;
struct Touch;

/// The interface's share of the frame. At the start of every frame, after the input is read, it sends
/// each finger (the mouse is finger 0) to the topmost raycast target under it: enter and exit as the
/// finger moves onto and off elements (also while it is held), down at the press, up to the pressed
/// object at the release, click only when released over the object that took the press, and begin-
/// drag, drag and end-drag once the finger has moved past the drag threshold. Every finger is followed
/// on its own. It draws every canvas over the world, in canvas sorting order, each element after its
/// parent, with the alpha of its canvas groups.
class UiSystem final : public EngineSystem {
public:
    /// The overlay order the canvases draw at (overlays with higher orders draw over them).
    static constexpr int kOverlayOrder = 0;

    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The engine's interface system, added (after the input) when it has none.
    static UiSystem& Of(Engine& engine);

    /// How far a finger must move from its press before dragging starts, px of the 1920x1080
    /// reference screen.
    float dragThreshold = 10.0f;
    /// The threshold in px of the actual screen.
    float DragThresholdPixels() const;

    // --- Questions ----------------------------------------------------------------------------
    /// The topmost raycast target under a screen point (px, y down): canvases of higher sorting order
    /// first, then whatever is drawn later. Skips inactive objects, disabled graphics, graphics without
    /// raycastTarget, branches under a canvas group that does not block raycasts, and everything
    /// outside a RectMask above it.
    RaycastResult Raycast(Vec2 screen) const;
    /// The pointer is over an interface element: -1 asks about the input's pointer (the mouse or the
    /// first finger), any other value about the finger of that id.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    /// The state of a finger being followed; none when it is not on the screen.
    const PointerEventData* FindPointer(int pointerId) const;

    /// The first active element (object under a canvas) named `nameOrPath`, in hierarchy order; a path
    /// "Canvas/Group/Button" names the element and the parents it must have, upwards.
    SceneObject* FindElement(std::string_view nameOrPath) const;
    /// The centre of that element on the actual screen, px; none when there is no such active element.
    std::optional<Vec2> ElementScreenCenter(std::string_view nameOrPath) const;

    /// Root canvases that are drawn, in drawing order: by sorting order, then hierarchy order.
    std::vector<Canvas*> Canvases() const;
    /// Canvases announce themselves while they are enabled.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

    // --- Frame --------------------------------------------------------------------------------
    void BeginFrame() override;
    /// Draws every canvas (called by the render system as an overlay).
    void Draw(RenderSystem& render) const;
    void OnSceneUnloaded() override { pointers_.clear(); }

private:
    struct Pointer {
        PointerEventData data;
        std::vector<Ref<SceneObject>> hovered; // the objects it is over, hit object first, upwards
        bool seen = false;                     // reported by the input this frame
        bool ended = false;                    // lifted this frame
    };

    void EnsureOverlay();
    void Process(Pointer& pointer, const Touch& touch);
    void Release(Pointer& pointer);
    void EnterExit(Pointer& pointer, SceneObject* newEnter);
    void Drag(Pointer& pointer);
    void Scroll();

    Engine& engine_;
    std::map<int, Pointer> pointers_;   // by finger id
    std::vector<Ref<Canvas>> canvases_; // enabled canvases, in the order they were enabled
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool overlayAdded_ = false;
};

} // namespace eng
