#include "engine/physics/Buoyancy.h"

#include "tests/engine/physics/PhysicsFixture.h"

namespace eng::testing {
namespace {

struct FloatCase {
    float mass;     // kg of a 2 m × 0.5 m plank
    float restingY; // m, its centre at rest
};

class BuoyancyTest : public PhysicsTest, public ::testing::WithParamInterface<FloatCase> {};

// Water 5 m deep with its surface at y = 0 over a floor at y = -5.
TEST_P(BuoyancyTest, LighterBoxesFloatAsDeepAsTheirWeightHeavierOnesSink) {
    Ground(-5.0f);
    SceneObject& pool = Object("water", {0.0f, -2.5f});
    auto* volume = pool.AddComponent<BoxCollider>();
    volume->size = {20.0f, 5.0f};
    volume->isTrigger = true;
    auto* water = pool.AddComponent<Buoyancy>();
    water->density = 1000.0f;
    water->linearDamping = 3.0f;
    water->angularDamping = 3.0f;
    RigidBody& plank = DynamicBox("plank", {0.0f, 0.3f}, {2.0f, 0.5f}, GetParam().mass);
    plank.transform().SetAngle(20.0f);
    Steps(1000);
    EXPECT_NEAR(plank.position().y, GetParam().restingY, 0.02f);
    EXPECT_NEAR(std::sin(plank.rotation() * kDeg2Rad), 0.0f, 0.02f) << "rights itself and rests flat";
    EXPECT_LT(plank.velocity().Length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Densities, BuoyancyTest,
                         ::testing::Values(FloatCase{500.0f, 0.0f},      // half under water
                                           FloatCase{250.0f, 0.125f},    // a quarter
                                           FloatCase{2000.0f, -4.75f})); // on the floor

} // namespace
} // namespace eng::testing
