#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "game/core/SinglentonComponent.h"
#include "game/core/Callback.h"

/// How hard a run starts.
struct RunStartEventParams {
    float runForce = 0.0f; // 0-1

    static void Describe(eng::StructBuilder<RunStartEventParams>& b) {
        b.Field("runForce", &RunStartEventParams::runForce);
    }
};

/// Where and how hard a jump goes.
struct JumpEventParams {
    eng::Vec2 jumpDirection; // unit length, or zero when there is no direction
    float jumpForce = 0.0f;  // 0-1 from the controls (the run zone sends 1)

    static void Describe(eng::StructBuilder<JumpEventParams>& b) {
        b.Field("jumpDirection", &JumpEventParams::jumpDirection)
            .Field("jumpForce", &JumpEventParams::jumpForce);
    }
};

/// The scene's input service: the touch controls raise their gestures here as three game input
/// events, which the player listens to. It also converts between screen pixels and the units of the
/// interface's reference layout.
class InputManager : public SinglentonComponent<InputManager> {
    FLIPFALL_COMPONENT(InputManager, SinglentonComponent<InputManager>)
public:
    InputCallbackList<JumpEventParams> OnJumpInputEvent;         // jump from position
    InputCallbackList<RunStartEventParams> OnRunStartInputEvent; // run start
    InputCallbackList<JumpEventParams> OnRunJumpInputEvent;      // take-off at the end of a run
    eng::Ref<eng::CanvasScaler> defaultCanvasScaler;             // the interface's scaler, found on first use
    eng::Vec2 canvasToScreenModifier{1.0f, 1.0f};                // reference resolution / screen px, per axis

    static void Describe(eng::TypeBuilder<InputManager>& t) {
        t.Field("defaultCanvasScaler", &InputManager::defaultCanvasScaler)
            .Field("canvasToScreenModifier", &InputManager::canvasToScreenModifier)
            .Operation("TriggerJumpInputEvent", &InputManager::TriggerJumpInputEvent)
            .Operation("TriggerRunStartInputEvent", &InputManager::TriggerRunStartInputEvent)
            .Operation("TriggerRunJumpInputEvent", &InputManager::TriggerRunJumpInputEvent);
        // The questions below are not operations for data: a call from data would drop the answer.
    }

    // Each raises its event when it has subscribers.
    void TriggerJumpInputEvent(JumpEventParams params);
    void TriggerRunStartInputEvent(RunStartEventParams params);
    void TriggerRunJumpInputEvent(JumpEventParams params);

    /// The pointer (the mouse or the first finger) is over an interface element.
    bool PointerIsOverUIElement() const;
    /// Screen px to reference-layout units, per axis, and back.
    eng::Vec2 GetCanvasPositionFromScreenPosition(eng::Vec2 p);
    eng::Vec2 GetScreenPositionFromCanvasPosition(eng::Vec2 p);

private:
    /// Finds the scaler if it is not known yet and takes the modifier from it once.
    void EnsureCanvasScaler();

    bool modifierComputed_ = false;
};
