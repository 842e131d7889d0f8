#pragma once

#include "engine/animation/Curve.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/player/CustomButton.h"

#include <array>
#include <cstdint>
#include <string>

class StuntShopManager;

enum class StuntButtonState : int32_t { equiped = 0, unlocked = 1, locked = 2 };

enum class StuntDragState : int32_t {
    none = 0,                  // on the shelf
    is_dragging_to_cell = 1,   // dragged from the shelf
    seted_to_cell = 2,         // sits in a cell
    is_dragging_from_cell = 3, // dragged out of a cell
    drag_ended = 4,
};

template <> struct eng::EnumNames<StuntButtonState> {
    static constexpr std::array<std::pair<StuntButtonState, const char*>, 3> entries{{
        {StuntButtonState::equiped, "equiped"},
        {StuntButtonState::unlocked, "unlocked"},
        {StuntButtonState::locked, "locked"},
    }};
};
template <> struct eng::EnumNames<StuntDragState> {
    static constexpr std::array<std::pair<StuntDragState, const char*>, 5> entries{{
        {StuntDragState::none, "none"},
        {StuntDragState::is_dragging_to_cell, "is_dragging_to_cell"},
        {StuntDragState::seted_to_cell, "seted_to_cell"},
        {StuntDragState::is_dragging_from_cell, "is_dragging_from_cell"},
        {StuntDragState::drag_ended, "drag_ended"},
    }};
};

/// The tints of a stunt's picture by state.
struct StuntButtonStatesColors {
    eng::Color lockedColor{0.45f, 0.47f, 0.52f, 1.0f};
    eng::Color unlockedColor{1.0f, 1.0f, 1.0f, 1.0f};
    eng::Color equipedColor{0.22f, 0.78f, 0.35f, 1.0f};

    static void Describe(eng::StructBuilder<StuntButtonStatesColors>& b) {
        b.Field("lockedColor", &StuntButtonStatesColors::lockedColor)
            .Field("unlockedColor", &StuntButtonStatesColors::unlockedColor)
            .Field("equipedColor", &StuntButtonStatesColors::equipedColor);
    }
};

/// One stunt on the stunt shop's shelf. A finger picks it up at the press (an owned stunt, or one the
/// player can afford) and it follows the finger until the finger lifts; the shop then decides where
/// it goes. Dropped anywhere else it glides back home. Positions are its drag root's anchored
/// position, in the same frame as the loadout cells'.
class ShopStuntButton : public CustomButton {
    FLIPFALL_COMPONENT(ShopStuntButton, CustomButton)
public:
    eng::Ref<StuntShopManager> manager;
    StuntButtonState buttonState = StuntButtonState::unlocked;
    eng::Ref<eng::Image> stuntImage; // the stunt's picture, tinted by state
    StuntDragState dragState = StuntDragState::none;
    eng::Ref<eng::UIRect> buttonDragRoot; // the part that moves
    float dragSpeed = 10.0f;               // 1/s: share of the way to the finger covered per second
    float returnToPositionSpeed = 50.0f;   // canvas units per second of a glide
    eng::Curve returnToPositionMotionCurve = eng::Curve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    StuntButtonStatesColors statesColor;
    eng::Ref<eng::Image> lockImage;         // shown while locked
    eng::Ref<eng::Image> notificationImage; // badge: locked but affordable
    eng::Vec2 startAnchoredPosition;        // home on the shelf
    bool startAnchoredPositionInitialized = false;
    eng::Vec2 startCellPosition; // the cell it sits in or is going to
    eng::Vec2 dragStartOffset;   // pointer minus button when the drag began
    eng::RoutineHandle motionRoutine;
    std::string stuntName = "none"; // technical stunt name
    bool freezePositionTracking = false; // while a drop is resolved and its dialog is open

    static void Describe(eng::TypeBuilder<ShopStuntButton>& t);

    void InitializeOnStart();
    void SetButtonState(StuntButtonState state);
    void SetLocked() { SetButtonState(StuntButtonState::locked); }
    void SetUnlocked() { SetButtonState(StuntButtonState::unlocked); }
    void SetEquiped() { SetButtonState(StuntButtonState::equiped); }
    void ReturnToStartPosition();
    void ReturnToCellPosition();
    void InstantlyReturnToCellPosition();
    void ActivateNotification(bool on);
    /// Pointer hit-testing of every graphic under the button; off in a cell, so the cell gets touches.
    void EnableRaycastTargets(bool on);
    void StartDragSettedToCell();
    /// A touch exists and the first one ended or was cancelled this frame.
    bool CheckTouchUp() const;

    /// Where the drag root is now, canvas units.
    eng::Vec2 position() const;
    void SetPosition(eng::Vec2 p);
    bool dragging() const {
        return dragState == StuntDragState::is_dragging_to_cell || dragState == StuntDragState::is_dragging_from_cell;
    }

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnUpdate() override;

private:
    /// The pointer in the canvas's units.
    eng::Vec2 PointerCanvasPosition() const;
    void BeginDrag(StuntDragState state);
    /// Goes to `end`: at once when a glide is running (it is cut short), else by a new glide.
    void GlideOrJump(eng::Vec2 end);
    eng::Routine Glide(eng::Vec2 start, eng::Vec2 end);
};
