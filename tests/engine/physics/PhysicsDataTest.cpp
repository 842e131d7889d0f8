/*
 * Turns scene JSON into physics components and checks the result, both for a good scene and for
 * one with mistakes. Each test writes its text to a temporary file, loads it into the fixture's
 * engine and then inspects the error list. The good scene is read back first as plain data, then
 * stepped so that its joints exist in the world, and last instantiated to see where a joint
 * reference points in the copy.
 */
#include "engine/assets/Resources.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/HingeJoint.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <filesystem>
#include <fstream>

namespace eng::testing {
namespace {

class PhysicsDataTest : public PhysicsTest {
protected:
    bool Load(const std::string& text, std::vector<std::string>& errors) {
        // The seed and the running test's name go into the file name, so tests in this file don't
        // overwrite each other's scene when run side by side.
        const auto file =
            std::filesystem::temp_directory_path() /
            ("physics-data-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it.
        std::ofstream(file) << text;
        const bool ok = LoadSceneFile(engine, file, errors);
        std::filesystem::remove(file);
        return ok;
    }
    // The settings are reached through a free function, not through `engine`, so they could
    // outlast the test; defaults go back in for whichever test runs next.
    void TearDown() override { CurrentSceneSettings() = SceneSettings{}; }
};

TEST_F(PhysicsDataTest, ScenesConfigureBodiesCollidersJointsAndWater) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Load(R"({"objects": [
        {"name": "player", "children": [
            {"name": "spine0", "position": [0, 1], "components": [
                {"type": "RigidBody", "mass": 2.5, "interpolation": "Interpolate", "maxAngularVelocity": 573},
                {"type": "CapsuleCollider", "radius": 0.1, "height": 0.6, "direction": "Y", "friction": 0.4}]},
            {"name": "thigh", "position": [0, 0.45], "components": [
                {"type": "RigidBody", "mass": 1.2},
                {"type": "CapsuleCollider", "radius": 0.08, "height": 0.5},
                {"type": "HingeJoint", "connectedBody": "@player/spine0", "anchor": [0, 0.25], "useLimits": true,
                 "limits": {"min": -30, "max": 120}, "useSpring": true,
                 "spring": {"spring": 500, "damper": 10, "targetPosition": 15},
                 "motor": {"targetVelocity": 10, "force": 3, "freeSpin": true}, "breakForce": 1000}]}]},
        {"name": "water", "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [4, 2], "offset": [0, -3]},
            {"type": "Buoyancy", "density": 800}]},
        {"name": "slider", "position": [5, 0], "components": [
            {"type": "RigidBody", "useGravity": false},
            {"type": "PolygonCollider", "points": [[0, 0], [1, 0], [0, 1]]},
            {"type": "ConfigurableJoint", "axis": [1, 0], "targetPosition": 2,
             "drive": {"positionSpring": 100, "positionDamper": 5, "maximumForce": 50}}]}
    ]})",
                     errors));
    EXPECT_TRUE(errors.empty());
    auto* spine = engine.FindObject("player/spine0")->GetComponent<RigidBody>();
    EXPECT_FLOAT_EQ(spine->mass, 2.5f);
    EXPECT_EQ(spine->interpolation, RigidBodyInterpolation::Interpolate);
    auto* hinge = engine.FindObject("player/thigh")->GetComponent<HingeJoint>();
    EXPECT_EQ(hinge->connectedBody.Get(), spine);
    EXPECT_FLOAT_EQ(hinge->limits.max, 120.0f);
    EXPECT_FLOAT_EQ(hinge->spring.targetPosition, 15.0f);
    EXPECT_TRUE(hinge->motor.freeSpin);
    EXPECT_FLOAT_EQ(engine.FindObject("water")->GetComponent<Buoyancy>()->density, 800.0f);
    auto* slider = engine.FindObject("slider")->GetComponent<ConfigurableJoint>();
    EXPECT_FLOAT_EQ(slider->drive.maximumForce, 50.0f);

    // The checks above need only the loaded data; joint creation is expected once a step has run.
    Steps(1);
    EXPECT_TRUE(hinge->isCreated());
    EXPECT_TRUE(slider->isCreated());
    // The water has a collider but no RigidBody, and still counts as a body.
    EXPECT_EQ(world().bodyCount(), 4); // two limbs, the slider, the water
    // The copy of a figure is wired to its own limbs.
    SceneObject* copy = engine.Instantiate(*engine.FindObject("player"), Vec3{10.0f, 0.0f, 0.0f}, Rotation{});
    auto* copiedHinge = copy->transform().Find("thigh")->sceneObject().GetComponent<HingeJoint>();
    // Both sides are looked up under `copy`, so the pointers would differ if the copied hinge
    // still held the first figure's spine.
    EXPECT_EQ(copiedHinge->connectedBody.Get(),
              copy->transform().Find("spine0")->sceneObject().GetComponent<RigidBody>());
    EXPECT_FLOAT_EQ(copiedHinge->spring.spring, 500.0f);
    Steps(1);
    EXPECT_TRUE(copiedHinge->isCreated());
}

TEST_F(PhysicsDataTest, BadPhysicsDataNamesTheField) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Load(R"({"objects": [
        {"name": "a", "components": [{"type": "RigidBody"},
            {"type": "HingeJoint", "connectedBody": "@nowhere", "spring": {"stiffness": 3}}]}]})",
                      errors));
    // Stops the test on fewer than two errors, since the next line indexes both.
    ASSERT_GE(errors.size(), 2u);
    // Joined so that the two messages may come in either order.
    const std::string all = errors[0] + "\n" + errors[1];
    EXPECT_NE(all.find("stiffness"), std::string::npos) << all;
    EXPECT_NE(all.find("@nowhere"), std::string::npos) << all;
}

} // namespace
} // namespace eng::testing
