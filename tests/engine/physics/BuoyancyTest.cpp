#include "engine/physics/Buoyancy.h"

#include "engine/assets/Resources.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace eng::testing {
namespace {

/// Water `depth` m deep with its surface at y = 0 over a floor at y = -depth.
class WaterTest : public PhysicsTest {
protected:
    Buoyancy& Pool(float damping, float depth = 5.0f) {
        Ground(-depth);
        SceneObject& pool = Object("water", {0.0f, -0.5f * depth});
        auto* volume = pool.AddComponent<BoxCollider>();
        volume->size = {20.0f, depth};
        volume->isTrigger = true;
        auto* water = pool.AddComponent<Buoyancy>();
        water->density = 1000.0f;
        water->linearDamping = damping;
        water->angularDamping = damping;
        return *water;
    }

    /// A 2 m × 0.5 m plank dropped tilted just above the surface.
    RigidBody& Plank(float mass) {
        RigidBody& plank = DynamicBox("plank", {0.0f, 0.3f}, {2.0f, 0.5f}, mass);
        plank.transform().SetAngle(20.0f);
        return plank;
    }
};

struct FloatCase {
    float mass;     // kg of a 2 m × 0.5 m plank
    float restingY; // m, its centre at rest
};

class WaterAloneTest : public WaterTest, public ::testing::WithParamInterface<FloatCase> {};

TEST_P(WaterAloneTest, LighterBoxesFloatAsDeepAsTheirWeightHeavierOnesSink) {
    Pool(3.0f);
    RigidBody& plank = Plank(GetParam().mass);
    Steps(1000);
    EXPECT_NEAR(plank.position().y, GetParam().restingY, 0.02f);
    EXPECT_NEAR(std::sin(plank.rotation() * kDeg2Rad), 0.0f, 0.02f) << "rights itself and rests flat";
    EXPECT_LT(plank.velocity().Length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Densities, WaterAloneTest,
                         ::testing::Values(FloatCase{500.0f, 0.0f},      // half under water
                                           FloatCase{250.0f, 0.125f},    // a quarter
                                           FloatCase{1200.0f, -4.75f},   // on the floor
                                           FloatCase{2000.0f, -4.75f})); // on the floor

struct OwnFloatCase {
    const char* name;
    float mass; // kg of the 2 m × 0.5 m plank
    float factor;
    float sinking;
    Vec2 centerOfMass; // m, plank frame
    float restingY;    // m, its centre at rest
    float restingSine; // sine of its resting angle: 0 flat, ±1 standing on an end
};

void PrintTo(const OwnFloatCase& c, std::ostream* os) {
    *os << c.name;
}

class BuoyantBodyTest : public WaterTest, public ::testing::WithParamInterface<OwnFloatCase> {};

TEST_P(BuoyantBodyTest, OwnSettingsChooseHowDeepAndWhichWayABodyFloats) {
    const OwnFloatCase& c = GetParam();
    Pool(3.0f);
    RigidBody& plank = Plank(c.mass);
    auto* own = plank.sceneObject().AddComponent<BuoyantBody>();
    own->factor = c.factor;
    own->sinking = c.sinking;
    own->damper = 3.0f;
    own->centerOfMass = Vec3{c.centerOfMass};
    Steps(1000);
    EXPECT_NEAR(plank.position().y, c.restingY, 0.02f);
    EXPECT_NEAR(std::sin(plank.rotation() * kDeg2Rad), c.restingSine, 0.02f);
    EXPECT_LT(plank.velocity().Length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BuoyantBodyTest,
    ::testing::Values(
        // Neutral settings float it exactly as the water alone: half under.
        OwnFloatCase{"Neutral", 500.0f, 1.0f, 1.0f, {}, 0.0f, 0.0f},
        // 1.5 × the lift carries 1200 kg with 80 % under, where the water alone lets it sink.
        OwnFloatCase{"FactorAboveOneFloatsADenserBody", 1200.0f, 1.5f, 1.0f, {}, -0.15f, 0.0f},
        // 0.4 × the lift cannot carry 500 kg, which the water alone floats.
        OwnFloatCase{"FactorBelowOneSinksALighterBody", 500.0f, 0.4f, 1.0f, {}, -4.75f, 0.0f},
        // Full lift at half under doubles the lift per depth: a quarter under carries it.
        OwnFloatCase{"SinkingOneHalfFloatsItHigher", 500.0f, 1.0f, 0.5f, {}, 0.125f, 0.0f},
        // Lifted near one end, it turns until that end is straight above its centre, half under.
        OwnFloatCase{"LiftNearTheRightEndStandsItOnItsLeftEnd", 500.0f, 1.0f, 1.0f, {0.8f, 0.0f}, 0.0f, 1.0f},
        OwnFloatCase{
            "LiftNearTheLeftEndStandsItOnItsRightEnd", 500.0f, 1.0f, 1.0f, {-0.8f, 0.0f}, 0.0f, -1.0f}),
    [](const ::testing::TestParamInfo<OwnFloatCase>& info) { return std::string(info.param.name); });

struct DampingCase {
    const char* name;
    bool own;             // with a BuoyantBody
    bool enabled;         // that BuoyantBody switched on
    float damper;         // 1/s, the BuoyantBody's
    float expectedDamper; // 1/s, what slows the body
};

void PrintTo(const DampingCase& c, std::ostream* os) {
    *os << c.name;
}

class BuoyantBodyDamperTest : public WaterTest, public ::testing::WithParamInterface<DampingCase> {};

// A 1 m box of 2000 kg in water of 1000 kg/m² sinks under half its weight, a = g / 2, until the damping
// d × v matches it; a spinning one loses the share d × step of its spin every step.
TEST_P(BuoyantBodyDamperTest, DamperReplacesTheWatersDampingOfSinkingAndSpin) {
    const DampingCase& c = GetParam();
    Pool(2.0f, 50.0f);
    RigidBody& box = DynamicBox("box", {0.0f, -2.0f}, {1.0f, 1.0f}, 2000.0f);
    box.angularDrag = 0.0f;
    box.SetAngularVelocity(90.0f);
    if (c.own) {
        auto* own = box.sceneObject().AddComponent<BuoyantBody>();
        own->damper = c.damper;
        own->SetEnabled(c.enabled);
    }
    Steps(10);
    const float spin = box.angularVelocity();
    Steps(1);
    EXPECT_NEAR(box.angularVelocity() / spin, 1.0f - c.expectedDamper * kStep, 1e-3f);
    Steps(290);
    ASSERT_GT(box.position().y, -49.0f) << "still sinking";
    EXPECT_NEAR(-box.velocity().y, 0.5f * 9.81f / c.expectedDamper, 0.01f * 0.5f * 9.81f / c.expectedDamper);
}

INSTANTIATE_TEST_SUITE_P(
    Dampers, BuoyantBodyDamperTest,
    ::testing::Values(DampingCase{"WaterAlone", false, true, 0.0f, 2.0f},
                      DampingCase{"StrongerDamperSinksSlower", true, true, 5.0f, 5.0f},
                      DampingCase{"WeakerDamperSinksFaster", true, true, 1.25f, 1.25f},
                      DampingCase{"SwitchedOffBodyFollowsTheWater", true, false, 5.0f, 2.0f}),
    [](const ::testing::TestParamInfo<DampingCase>& info) { return std::string(info.param.name); });

TEST_F(WaterTest, ScenesNameABodysOwnFloatSettings) {
    const auto file =
        std::filesystem::temp_directory_path() /
        ("buoyant-body-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    std::ofstream(file) << R"({"objects": [{"name": "raft", "components": [
        {"type": "RigidBody"}, {"type": "BoxCollider"},
        {"type": "BuoyantBody", "factor": 1.5, "damper": 0.25, "sinking": 0.8, "centerOfMass": [0.5, -0.1, 0]}]}]})";
    std::vector<std::string> errors;
    const bool loaded = LoadSceneFile(engine, file, errors);
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    const auto* own = engine.FindObject("raft")->GetComponent<BuoyantBody>();
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->factor, 1.5f);
    EXPECT_FLOAT_EQ(own->damper, 0.25f);
    EXPECT_FLOAT_EQ(own->sinking, 0.8f);
    EXPECT_EQ(own->centerOfMass, (Vec3{0.5f, -0.1f, 0.0f}));
}

} // namespace
} // namespace eng::testing
