/*
 * Runs a shop button that can be picked up, follows the pointer and glides back. A press enters a
 * dragging state through BeginDrag, OnUpdate then moves the root until a release, and the manager
 * resolves the drop. dragState decides which manager call is made, and freezePositionTracking
 * pauses both the following and the release check. The return methods share one motion routine,
 * and their target positions must be set beforehand.
 */
#include "game/outfit/ShopStuntButton.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/outfit/StuntShopManager.h"

#include <algorithm>
#include <vector>

FLIPFALL_REGISTER_COMPONENT(ShopStuntButton);

void ShopStuntButton::Describe(eng::TypeBuilder<ShopStuntButton>& t) {
    t.Field("manager", &ShopStuntButton::manager)
        .Field("buttonState", &ShopStuntButton::buttonState)
        .Field("stuntImage", &ShopStuntButton::stuntImage)
        .Field("dragState", &ShopStuntButton::dragState)
        .Field("buttonDragRoot", &ShopStuntButton::buttonDragRoot)
        .Field("dragSpeed", &ShopStuntButton::dragSpeed)
        .Field("returnToPositionSpeed", &ShopStuntButton::returnToPositionSpeed)
        .Field("returnToPositionMotionCurve", &ShopStuntButton::returnToPositionMotionCurve)
        .Field("statesColor", &ShopStuntButton::statesColor)
        .Field("lockImage", &ShopStuntButton::lockImage)
        .Field("notificationImage", &ShopStuntButton::notificationImage)
        .Field("stuntName", &ShopStuntButton::stuntName)
        .Operation("SetLocked", &ShopStuntButton::SetLocked)
        .Operation("SetUnlocked", &ShopStuntButton::SetUnlocked)
        .Operation("SetEquiped", &ShopStuntButton::SetEquiped)
        .Operation("ReturnToStartPosition", &ShopStuntButton::ReturnToStartPosition)
        .Operation("ReturnToCellPosition", &ShopStuntButton::ReturnToCellPosition);
}

eng::Vec2 ShopStuntButton::position() const {
    const eng::UIRect* root = buttonDragRoot.Get();
    return root ? root->anchoredPosition() : eng::Vec2{};
}

void ShopStuntButton::SetPosition(eng::Vec2 p) {
    if (eng::UIRect* root = buttonDragRoot.Get()) root->SetAnchoredPosition(p);
}

void ShopStuntButton::InitializeOnStart() {
    // Only the first call records home, so a call made after the button has moved can't replace
    // it.
    if (startAnchoredPositionInitialized) return;
    startAnchoredPosition = position();
    startAnchoredPositionInitialized = true;
}

void ShopStuntButton::SetButtonState(StuntButtonState state) {
    buttonState = state;
    if (eng::Image* lock = lockImage.Get()) lock->sceneObject().SetActive(state == StuntButtonState::locked);
    if (eng::Image* image = stuntImage.Get()) {
        switch (state) {
        case StuntButtonState::locked: image->color = statesColor.lockedColor; break;
        case StuntButtonState::unlocked: image->color = statesColor.unlockedColor; break;
        case StuntButtonState::equiped: image->color = statesColor.equipedColor; break;
        }
    }
}

void ShopStuntButton::ActivateNotification(bool on) {
    if (eng::Image* badge = notificationImage.Get()) badge->sceneObject().SetActive(on);
}

void ShopStuntButton::EnableRaycastTargets(bool on) {
    std::vector<eng::Graphic*> graphics;
    sceneObject().GetComponentsInChildren(graphics, true);
    for (eng::Graphic* graphic : graphics)
        graphic->raycastTarget = on;
}

void ShopStuntButton::GlideOrJump(eng::Vec2 end) {
    // A return request during a glide ends it at the new target; the old routine is stopped first
    // so that it can't write another position afterwards.
    if (motionRoutine.IsRunning()) {
        StopRoutine(motionRoutine);
        SetPosition(end);
        return;
    }
    motionRoutine = StartRoutine(Glide(position(), end));
}

void ShopStuntButton::ReturnToStartPosition() { GlideOrJump(startAnchoredPosition); }

void ShopStuntButton::ReturnToCellPosition() { GlideOrJump(startCellPosition); }

void ShopStuntButton::InstantlyReturnToCellPosition() {
    // The glide must stop before the jump, or its next frame would move the button off the cell
    // again.
    StopRoutine(motionRoutine);
    SetPosition(startCellPosition);
}

eng::Routine ShopStuntButton::Glide(eng::Vec2 start, eng::Vec2 end) {
    const float length = (end - start).Length();
    float p = 0.0f;
    // Progress grows by time over distance: at 50 units per second, a 100 unit glide with 0.02 s
    // frames gains 0.01 a frame and takes about 2 s. The curve's result is clamped, so the button
    // stays between start and end.
    while (p < 1.0f) {
        SetPosition(start + (end - start) * std::clamp(returnToPositionMotionCurve.Evaluate(p), 0.0f, 1.0f));
        const float dt = float(engine().time().deltaTime());
        p = length > 0.0f ? p + dt / length * returnToPositionSpeed : 1.0f; // a glide of no length takes one frame
        co_await eng::NextFrame{};
    }
    // The loop last places the button for a p below 1, so the exact end is set here.
    SetPosition(end);
}

eng::Vec2 ShopStuntButton::PointerCanvasPosition() const {
    const eng::Vec2 screen = eng::Input::Of(engine()).pointerPosition();
    const eng::Canvas* canvas = eng::Canvas::RootOf(sceneObject());
    return canvas ? canvas->ScreenToCanvas(screen) : screen;
}

void ShopStuntButton::BeginDrag(StuntDragState state) {
    // Keeping the grab offset stops the button from jumping to the pointer: pointer (120, 80) and
    // button (100, 50) give (20, 30), which OnUpdate subtracts again.
    dragStartOffset = PointerCanvasPosition() - position();
    // With its graphics out of hit-testing, the dragged button doesn't cover the cells and drop
    // areas beneath it.
    EnableRaycastTargets(false);
    dragState = state;
}

void ShopStuntButton::StartDragSettedToCell() {
    BeginDrag(StuntDragState::is_dragging_from_cell);
    if (StuntShopManager* shop = manager.Get()) shop->SetDragedStuntButtonFromCell(this);
}

void ShopStuntButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    StuntShopManager* shop = manager.Get();
    // A button in a cell is lifted without asking; one on the shelf needs the manager's consent.
    // In other states a press starts no drag, but the stunt info is still updated.
    if (dragState == StuntDragState::seted_to_cell) {
        StartDragSettedToCell();
    } else if (dragState == StuntDragState::none && shop && shop->CanBeDragged(*this)) {
        BeginDrag(StuntDragState::is_dragging_to_cell);
        shop->SetDragedStuntButton(this);
    }
    if (shop) shop->UpdateStuntInfo(stuntName);
}

bool ShopStuntButton::CheckTouchUp() const {
    const eng::Input& input = eng::Input::Of(engine());
    if (input.touchCount() == 0) return false;
    const eng::TouchPhase phase = input.GetTouch(0).phase;
    return phase == eng::TouchPhase::Ended || phase == eng::TouchPhase::Canceled;
}

void ShopStuntButton::OnUpdate() {
    if (!dragging() || freezePositionTracking) return;
    const float dt = float(engine().time().deltaTime());
    const eng::Vec2 target = PointerCanvasPosition() - dragStartOffset;
    const eng::Vec2 p = position();
    // Covers a share of the remaining way: 0.02 s at speed 10 is 0.2, a fifth. The clamp stops a
    // frame longer than 0.1 s at that speed from overshooting.
    SetPosition(p + (target - p) * std::clamp(dt * dragSpeed, 0.0f, 1.0f));

    if (!eng::Input::Of(engine()).GetPointerUp() && !CheckTouchUp()) return;
    StuntShopManager* shop = manager.Get();
    if (!shop) return;
    if (dragState == StuntDragState::is_dragging_to_cell) {
        shop->EndDragStuntButton(this);
    } else {
        // Hit-testing comes back before the manager is called, so whatever the manager sets for
        // the button's final place is not overwritten here.
        EnableRaycastTargets(true);
        shop->EndDragStuntButtonFromCell(this);
    }
}
