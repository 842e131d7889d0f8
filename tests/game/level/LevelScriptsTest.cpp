/*
 * Runs three level scripts in a live physics world: two that release held bodies, one through a
 * persistent call and one through a grab, and an arrow that turns between two angles. The fixture
 * sets gravity and hands out kinematic boxes at height 5, so each drop test first shows that
 * nothing falls by itself and then looks for heights below 4 after the trigger. The arrow test
 * takes no physics steps: it sets the limits, then the progress, and reads the rotation straight
 * away.
 */
#include "game/level/JumpDirectionArrow.h"
#include "game/level/Killer11_Boxes.h"
#include "game/level/Killer14_Button.h"
#include "tests/game/level/LevelFixture.h"

namespace level_testing {
namespace {

class LevelScriptsTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Without this pull a released box would hang where it is, and the drop checks could not
        // tell release from no release.
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, -9.81f});
    }
    eng::RigidBody& HeldBox(const std::string& name, float x) {
        eng::SceneObject& o = Object(name, {x, 5.0f}, GameLayers::props);
        auto* rb = o.AddComponent<eng::RigidBody>();
        // A kinematic body ignores gravity, so the box stays at y = 5 until a script lets it go.
        rb->isKinematic = true;
        Box(o, {1.0f, 1.0f}, false);
        return *rb;
    }
};

TEST_F(LevelScriptsTest, Killer11BoxesFallOnlyWhenActivated) {
    std::vector<eng::RigidBody*> bodies{&HeldBox("a", 0.0f), &HeldBox("b", 2.0f)};
    auto* boxes = Object("boxes", {0.0f, 0.0f}).AddComponent<Killer11_Boxes>();
    for (eng::RigidBody* b : bodies)
        boxes->boxes.emplace_back(b);
    boxes->boxes.emplace_back(); // an empty slot in the data is skipped
    // The same 25 steps as after the call below, so the only difference between the two checks is
    // the activation.
    Steps(25);
    for (eng::RigidBody* b : bodies)
        EXPECT_FLOAT_EQ(b->position().y, 5.0f);

    eng::PersistentCall call; // the way levels drop them
    call.target = &boxes->sceneObject();
    call.component = "Killer11_Boxes";
    call.operation = "ActivateBoxes";
    // Component and operation are looked up by name, so this also fails when the script does not
    // offer "ActivateBoxes" under that name.
    ASSERT_TRUE(call.Invoke());
    Steps(25); // 0.5 s of free fall: about 1.2 m
    for (eng::RigidBody* b : bodies)
        EXPECT_LT(b->position().y, 4.0f);
}

TEST_F(LevelScriptsTest, Killer14ButtonDropsBothBodiesWhenGrabbed) {
    eng::RigidBody& first = HeldBox("rb1", 0.0f);
    eng::RigidBody& second = HeldBox("rb2", 2.0f);
    eng::SceneObject& handle = Object("handle", {4.0f, 5.0f}, GameLayers::grabbable);
    auto* handleBody = handle.AddComponent<eng::RigidBody>();
    handleBody->isKinematic = true;
    auto* button = handle.AddComponent<Killer14_Button>();
    button->rb1 = &first;
    button->rb2 = &second;
    IGrabListener& listener = *button;

    GrabLimb hand;
    hand.limb = &Ball("hand", {4.0f, 4.5f}, GameLayers::playerLimbs);
    listener.OnUngrab(hand); // letting go does nothing
    Steps(10);
    EXPECT_FLOAT_EQ(first.position().y, 5.0f);

    listener.OnGrab(hand, *handleBody);
    Steps(25);
    EXPECT_LT(first.position().y, 4.0f);
    EXPECT_LT(second.position().y, 4.0f);
    // The handle is neither rb1 nor rb2, so it stays held while the other two fall.
    EXPECT_FLOAT_EQ(handleBody->position().y, 5.0f);
}

struct ArrowCase {
    float minAngle, maxAngle, progress;
    float expected; // degrees, wrapped to (-180, 180]
};

TEST_F(LevelScriptsTest, JumpDirectionArrowTurnsByProgressTheShortWay) {
    auto* arrow = Object("arrow", {0.0f, 0.0f}).AddComponent<JumpDirectionArrow>();
    const std::vector<ArrowCase> cases{
        {-30.0f, 70.0f, 0.0f, -30.0f}, {-30.0f, 70.0f, 1.0f, 70.0f},    {-30.0f, 70.0f, 0.5f, 20.0f},
        {10.0f, 90.0f, 0.25f, 30.0f},  {170.0f, -170.0f, 0.5f, 180.0f}, // across the back, not through 0
    };
    for (const ArrowCase& c : cases) {
        arrow->minAngle = c.minAngle;
        arrow->maxAngle = c.maxAngle;
        arrow->SetDirectionProgress(c.progress);
        EXPECT_FLOAT_EQ(arrow->progress, c.progress);
        // Comparing through the angle difference makes 180 and -180 equal. From 170 to -170 the
        // short way is +20 degrees, so half of it gives 180.
        EXPECT_NEAR(eng::DeltaAngle(c.expected, arrow->GetProgressArrowRotation().degrees), 0.0f, 1e-3f)
            << c.minAngle << " to " << c.maxAngle << " at " << c.progress;
        // Turning the unit x vector shows that the rotation reached the transform and not just the
        // getter.
        const eng::Vec2 direction = arrow->transform().rotation() * eng::Vec2{1.0f, 0.0f};
        EXPECT_NEAR(direction.x, std::cos(c.expected * eng::kDeg2Rad), 1e-4f);
        EXPECT_NEAR(direction.y, std::sin(c.expected * eng::kDeg2Rad), 1e-4f);
    }
    arrow->SetArrowPosition({3.0f, -1.0f, 0.0f});
    EXPECT_FLOAT_EQ(arrow->transform().position().x, 3.0f);
    EXPECT_FLOAT_EQ(arrow->transform().position().y, -1.0f);
}

} // namespace
} // namespace level_testing
