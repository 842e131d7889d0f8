/*
 * Checks the hub that turns input into three events, jump, run start and run jump, each with its
 * own payload. The tests raise events through the trigger methods or by operation name, and read
 * what arrived from the fixture's recorders or from components that subscribe themselves. The rest
 * covers the conversion between screen pixels and canvas units, and the type descriptions through
 * which data reaches the controls by name.
 */
#include "InputFixture.h"
#include "engine/assets/Reflection.h"
#include "game/player/JumpStartButton.h"
#include "game/player/RunStartButton.h"

#include <cmath>
#include <gtest/gtest.h>

namespace playertest {
namespace {

/// A subscriber the way the player subscribes: a method on a component.
class Subscriber final : public eng::Component {
    FLIPFALL_COMPONENT(Subscriber, eng::Component)
public:
    std::vector<JumpEventParams> jumps;
    void OnJump(JumpEventParams p) { jumps.push_back(p); }
};

class InputManagerTest : public InputFixture {};

TEST_F(InputManagerTest, EachTriggerRaisesOnlyItsOwnEventWithThePayload) {
    // Each trigger gets different values, so a payload delivered to the wrong event would not pass
    // the checks below.
    input->TriggerJumpInputEvent({{0.6f, 0.8f}, 0.25f});
    input->TriggerRunJumpInputEvent({{1.0f, 0.0f}, 1.0f});
    input->TriggerRunStartInputEvent({0.75f});
    ASSERT_EQ(jumps.size(), 1u);
    ASSERT_EQ(runJumps.size(), 1u);
    ASSERT_EQ(runStarts.size(), 1u);
    // Exact comparison of floats is right here: the values are passed on without arithmetic, so
    // the same literal must come back.
    EXPECT_EQ(jumps[0].jumpDirection.x, 0.6f);
    EXPECT_EQ(jumps[0].jumpDirection.y, 0.8f);
    EXPECT_EQ(jumps[0].jumpForce, 0.25f);
    EXPECT_EQ(runJumps[0].jumpDirection.x, 1.0f);
    EXPECT_EQ(runJumps[0].jumpForce, 1.0f);
    EXPECT_EQ(runStarts[0].runForce, 0.75f);

    // Data can raise them too (a configured call), payload as a record.
    const eng::OperationInfo* op = InputManager::StaticType().FindOperation("TriggerRunStartInputEvent");
    ASSERT_NE(op, nullptr);
    // The JSON number is a double, but 0.5 is exact in both widths, so the comparison below can be
    // exact too.
    op->invoke(*input, eng::Json{{"runForce", 0.5}});
    // The recorder still holds the run start from above, so the second one is at index 1.
    ASSERT_EQ(runStarts.size(), 2u);
    EXPECT_EQ(runStarts[1].runForce, 0.5f);
}

TEST_F(InputManagerTest, SubscribersLeaveByMethodAndDestroyedOnesAreNeverCalled) {
    auto& a = *engine.CreateObject("a").AddComponent<Subscriber>();
    auto& b = *engine.CreateObject("b").AddComponent<Subscriber>();
    using Jump = InputCallback<JumpEventParams>;
    // Both subscribers bind the same method, so just the owner tells the two callbacks apart when
    // one is removed.
    input->OnJumpInputEvent.Add(Jump::Bind(&a, &Subscriber::OnJump));
    input->OnJumpInputEvent.Add(Jump::Bind(&b, &Subscriber::OnJump));
    input->TriggerJumpInputEvent({{1, 0}, 0.5f});
    EXPECT_EQ(a.jumps.size(), 1u);
    EXPECT_EQ(b.jumps.size(), 1u);

    // The callback passed here is newly built. Remove finds the stored one by owner and method,
    // and returns true when there was one to remove.
    EXPECT_TRUE(input->OnJumpInputEvent.Remove(Jump::Bind(&a, &Subscriber::OnJump)));
    engine.Destroy(b.sceneObject()); // never unsubscribed
    input->TriggerJumpInputEvent({{1, 0}, 0.5f});
    EXPECT_EQ(a.jumps.size(), 1u);
    // No frame has run since Destroy, so b can still be read to show that its count did not move.
    EXPECT_EQ(b.jumps.size(), 1u);
    EXPECT_EQ(jumps.size(), 2u); // the fixture's own recorder still hears it
}

TEST_F(InputManagerTest, ConvertsScreenPixelsToReferenceUnitsOfTheFirstScaler) {
    eng::SceneObject* other = &engine.CreateObject("Other");
    other->AddComponent<eng::Canvas>();
    // If this scaler were taken by mistake, the horizontal factor would be 100 / 960 and not 2.
    // The fixture's canvas was made earlier, in SetUp, and is therefore the first.
    other->AddComponent<eng::CanvasScaler>()->referenceResolution = {100, 100}; // not the first one
    // The screen differs from the 1920x1080 reference by another factor on each axis: 1920 / 960 =
    // 2 and 1080 / 720 = 1.5. At the reference size both would be 1, and a missing conversion or
    // swapped axes would go unnoticed.
    keys.SetScreen({960, 720});
    const eng::Vec2 canvasPoint = input->GetCanvasPositionFromScreenPosition({480, 360});
    EXPECT_EQ(input->defaultCanvasScaler.Get(), canvas->GetComponent<eng::CanvasScaler>());
    EXPECT_FLOAT_EQ(input->canvasToScreenModifier.x, 2.0f);
    EXPECT_FLOAT_EQ(input->canvasToScreenModifier.y, 1.5f);
    // Pixels are multiplied by the modifier: 480 * 2 = 960 and 360 * 1.5 = 540. The way back
    // divides by it.
    EXPECT_FLOAT_EQ(canvasPoint.x, 960.0f);
    EXPECT_FLOAT_EQ(canvasPoint.y, 540.0f);
    const eng::Vec2 back = input->GetScreenPositionFromCanvasPosition(canvasPoint);
    EXPECT_FLOAT_EQ(back.x, 480.0f);
    EXPECT_FLOAT_EQ(back.y, 360.0f);
}

TEST_F(InputManagerTest, ControlsAreDescribedForData) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
        std::vector<const char*> operations;
    };
    // Scene data refers to these names as text, so the compiler does not notice when one is
    // renamed; this table does. It checks that the listed names exist and says nothing about
    // further fields or operations.
    const Case cases[] = {
        {"InputManager",
         {"defaultCanvasScaler", "canvasToScreenModifier"},
         {"TriggerJumpInputEvent", "TriggerRunStartInputEvent", "TriggerRunJumpInputEvent"}},
        {"CustomButton", {"customButtonState", "customButtonPressureState"}, {}},
        {"JumpStartButton",
         {"customButtonState", "jumpProgress", "progressRaiseSpeed", "jumpDirectionArrow", "progressImage",
          "jumpStartButtonState"},
         {"Initialize", "LevelReset"}},
        {"RunStartButton",
         {"runProgress", "progressRaiseSpeed", "fillImage", "runStartButtonState"},
         {"LevelReset"}},
        {"RunJumpDirectionButton",
         {"currentAngleProgress", "minAngle", "maxAngle", "angleChangeSpeed", "angleChangeCurve", "fillImage",
          "runStartButtonState"},
         {}},
        {"InGameRotationButton", {"direction", "isPressed"}, {}},
        {"InGameStuntButton",
         {"stuntIconImage", "stuntIconImageRect", "canvasRenderers", "buttonIsActivated", "currentStunt"},
         {"SetStunt", "SetStuntIcon", "ActivateButton"}},
        {"KeyEventHandler", {"currentCloseHandler"}, {"FireCloseEvent"}},
    };
    for (const Case& c : cases) {
        const eng::TypeInfo* type = eng::TypeRegistry::Get().Find(c.type);
        // Stops the test at an unregistered type, because the loops below use the pointer.
        ASSERT_NE(type, nullptr) << c.type;
        for (const char* f : c.fields)
            EXPECT_NE(type->FindField(f), nullptr) << c.type << "." << f;
        for (const char* o : c.operations)
            EXPECT_NE(type->FindOperation(o), nullptr) << c.type << "." << o;
    }
}

} // namespace
} // namespace playertest
