/*
 * Checks when particles are emitted, how they move and when they die. Each test gets an emitter
 * from the fixture, sets its fields, starts it with Play or Emit and then steps the engine by hand
 * with fixed frames, which makes the counts predictable. The last test fills the fields from JSON
 * instead and lets activating the object start the emitter.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

class ParticleTest : public ::testing::Test {
protected:
    // Starts from a fixed seed, no steady emission and a 100 s lifetime, so unless a test changes
    // these, particles come only from bursts or Emit and none die while it runs.
    ParticleSystem* Make(int seed = 7) {
        SceneObject& o = engine.CreateObject("emitter");
        auto* ps = o.AddComponent<ParticleSystem>();
        ps->SetSeed(seed);
        ps->emissionRate = 0.0f;
        ps->startLifetime = 100.0f;
        return ps;
    }
    // Adding dt repeatedly rounds, so the sum can end just short of the target; the 1e-4 margin
    // keeps that from adding a frame. One second at 1/60 is meant to be 60 frames, not 61.
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            engine.RunFrame(dt);
    }
    Engine engine;
};

TEST_F(ParticleTest, SameSeedSameParticlesOtherSeedOthers) {
    // Speed, size, angle and radius all leave room for chance; with fixed values, different seeds
    // could look alike.
    const auto configure = [](ParticleSystem* ps) {
        ps->startSpeed = {1.0f, 4.0f};
        ps->startSize = {0.1f, 0.3f};
        ps->shapeAngle = 40.0f;
        ps->shapeRadius = 0.5f;
        ps->emissionRate = 30.0f;
        ps->bursts = {{0.0f, 20}};
        ps->Play();
    };
    ParticleSystem* a = Make(11);
    ParticleSystem* b = Make(11);
    ParticleSystem* c = Make(12);
    configure(a);
    configure(b);
    configure(c);
    Run(0.5f);
    ASSERT_EQ(a->particleCount(), b->particleCount());
    // The burst alone gives 20, so more than that shows the steady rate of 30 per second at work
    // too.
    ASSERT_GT(a->particleCount(), 20);
    bool anyDifferent = false;
    for (int i = 0; i < a->particleCount(); ++i) {
        // Exact equality is intended: the same draws and the same steps give the same floats.
        EXPECT_EQ(a->particles()[size_t(i)].position, b->particles()[size_t(i)].position);
        EXPECT_EQ(a->particles()[size_t(i)].size, b->particles()[size_t(i)].size);
        anyDifferent |= a->particles()[size_t(i)].position != c->particles()[size_t(i)].position;
    }
    EXPECT_TRUE(anyDifferent);
}

struct BurstCase {
    bool looping;
    float seconds;
    int expected;
};

// ParticleTest is a plain fixture, so the parameter has to come in through a second base.
class BurstTest : public ParticleTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(BurstTest, BurstsFireOncePerCycle) {
    const BurstCase& c = GetParam();
    ParticleSystem* ps = Make();
    ps->duration = 1.0f;
    ps->looping = c.looping;
    ps->bursts = {{0.0f, 10}, {0.5f, 5}};
    ps->Play();
    Run(c.seconds);
    EXPECT_EQ(ps->particleCount(), c.expected) << "after " << c.seconds << " s";
}

// One full cycle emits 10 + 5 = 15. Without looping the count stays at 15; with looping, 1.25 s
// gives 15 + 10 = 25, and 2.75 s gives three full sets, 45. Nothing dies, so the living count is
// the total emitted.
INSTANTIATE_TEST_SUITE_P(Cases, BurstTest,
                         ::testing::Values(BurstCase{false, 0.25f, 10}, BurstCase{false, 0.75f, 15},
                                           BurstCase{false, 2.5f, 15}, BurstCase{true, 1.25f, 25},
                                           BurstCase{true, 2.75f, 45}));

TEST_F(ParticleTest, RateStopClearAndCap) {
    ParticleSystem* ps = Make();
    ps->emissionRate = 20.0f;
    ps->Play();
    Run(1.0f);
    // 20 per second for 1 s; rounding in the summed frame times may move one particle across the
    // end.
    EXPECT_NEAR(ps->particleCount(), 20, 1);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    const int count = ps->particleCount();
    Run(0.5f);
    EXPECT_EQ(ps->particleCount(), count); // stopped: no more, but the living stay
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);

    ps->maxParticles = 40;
    // Emit works on a stopped system too, but the cap leaves room for only 40 of the 100.
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 40);
}

TEST_F(ParticleTest, NonLoopingSystemStopsPlayingAtTheEndOfItsDuration) {
    ParticleSystem* ps = Make();
    ps->looping = false;
    ps->duration = 0.5f;
    ps->Play();
    Run(0.4f);
    EXPECT_TRUE(ps->isPlaying());
    Run(0.2f);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, LivesRunInScaledTimeAndFallWithGravity) {
    // These settings are reached without going through the fixture's engine, so the defaults are
    // put back at the end for later tests.
    CurrentSceneSettings().gravity = {0.0f, -10.0f};
    ParticleSystem* ps = Make();
    ps->startLifetime = 1.0f;
    ps->startSpeed = 0.0f;
    ps->gravityModifier = 0.5f;
    ps->bursts = {{0.0f, 3}};
    ps->looping = false;
    ps->Play();
    engine.time().SetTimeScale(0.5f);
    Run(1.5f); // 0.75 s of scaled time
    ASSERT_EQ(ps->particleCount(), 3);
    // Half of the gravity of -10 is -5, and after 0.75 s that gives -3.75; the tolerance covers a
    // couple of frame steps.
    EXPECT_NEAR(ps->particles()[0].velocity.y, -5.0f * 0.75f, 0.1f);
    // The fall is about 5 * 0.75 * 0.75 / 2 = 1.4 m.
    EXPECT_LT(ps->particles()[0].position.y, -1.0f);
    // 2.1 s of real time at half speed is 1.05 s, just beyond the lifetime of 1 s.
    Run(0.6f); // past 1 s of scaled time
    EXPECT_EQ(ps->particleCount(), 0);
    CurrentSceneSettings() = SceneSettings{};
}

TEST_F(ParticleTest, ConeEmitsAlongTheEmittersUpWithinItsAngle) {
    ParticleSystem* ps = Make();
    ps->transform().SetAngle(-90.0f); // up now points along +x
    ps->shapeAngle = 20.0f;
    ps->startSpeed = 2.0f;
    ps->Emit(200);
    for (const Particle& p : ps->particles()) {
        // With the cone's axis along +x, the angle of the velocity is itself the deviation from
        // the axis, up to 20 degrees to either side.
        const float angle = std::atan2(p.velocity.y, p.velocity.x) * kRad2Deg;
        EXPECT_LE(std::abs(angle), 20.0f + 1e-3f);
        EXPECT_NEAR(p.velocity.Length(), 2.0f, 1e-4f);
    }
}

TEST_F(ParticleTest, PlaysWhenEnabledAndReadsItsFieldsFromData) {
    SceneObject& o = engine.CreateObject("fromData");
    // Inactive before the component is added, so it cannot start playing before its fields are
    // read.
    o.SetActive(false);
    auto* ps = o.AddComponent<ParticleSystem>();
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.errors = &errors;
    // A range can be written as two numbers or as a single one, and an enum by its name.
    const Json data = Json::parse(R"({"startSpeed": [2, 3], "startSize": 0.5, "shape": "Circle",
                                      "bursts": [{"time": 0, "count": 4}], "emissionRate": 0})");
    for (auto& [name, value] : data.items()) {
        const FieldInfo* field = ps->Type().FindField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_TRUE(field->read(ps, value, ctx)) << name;
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ps->startSpeed, (FloatRange{2.0f, 3.0f}));
    EXPECT_EQ(ps->shape, ParticleShape::Circle);
    EXPECT_FALSE(ps->isPlaying());
    o.SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    engine.RunFrame(0.02f);
    // The steady rate is 0, so all four come from the burst at time 0, fired within the first
    // frame.
    EXPECT_EQ(ps->particleCount(), 4);
}

} // namespace
} // namespace eng
