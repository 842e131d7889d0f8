// The pieces that move the figure or carry it, from their level templates with real bodies: the
// speed-up zone, the spring flap and the moving platform.

#include "engine/assets/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "game/level/MovingPlatform.h"
#include "game/level/Ressort.h"
#include "game/level/SpeedUp.h"
#include "tests/game/level/LevelFixture.h"

#include <cmath>

namespace level_testing {
namespace {

class BoostersTest : public LevelTest {
protected:
    /// A copy of a level template at `position`, turned by `angle` degrees.
    eng::SceneObject& Piece(const std::string& path, eng::Vec2 position, float angle = 0.0f) {
        eng::SceneObject* source = eng::Resources::Load(path);
        EXPECT_NE(source, nullptr) << path;
        return *engine.Instantiate(*source, eng::Vec3{position}, eng::Rotation{angle});
    }
    /// A dynamic box of `mass` kg.
    eng::RigidBody& Crate(const std::string& name, eng::Vec2 position, int layer,
                          eng::Vec2 size = {0.5f, 0.5f}, float mass = 1.0f) {
        eng::SceneObject& o = Object(name, position, layer);
        auto* rb = o.AddComponent<eng::RigidBody>();
        rb->mass = mass;
        Box(o, size, false);
        return *rb;
    }
};

// --- Speed-up zone -------------------------------------------------------------------------------

struct PushCase {
    float angle; // degrees, the zone's direction
};

class SpeedUpPushTest : public BoostersTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(SpeedUpPushTest, PushesAlongItsDirectionAndNotAcross) {
    const float angle = GetParam().angle;
    eng::SceneObject& zone = Piece("Level/SpeedUp", {0.0f, 0.0f}, angle);
    SpeedUp* speedUp = zone.GetComponent<SpeedUp>();
    ASSERT_NE(speedUp, nullptr);
    const eng::Vec2 along = eng::Rotate({1.0f, 0.0f}, angle);
    eng::RigidBody& limb = Crate("limb", {0.0f, 0.0f}, GameLayers::playerLimbs);
    // Inside the zone too, behind the limb, so that the limb moves away from it.
    eng::RigidBody& stranger = Crate("stranger", along * -1.2f, GameLayers::ground);
    Steps(10); // 0.2 s inside the zone, well short of leaving it

    const eng::Vec2 across{-along.y, along.x};
    const eng::Vec2 v = limb.velocity();
    // Acceleration mode: force m/s² for 0.2 s, whatever the mass.
    EXPECT_NEAR(eng::Dot(v, along), speedUp->force * 0.2f, speedUp->force * 0.02f) << "angle " << angle;
    EXPECT_NEAR(eng::Dot(v, across), 0.0f, 1e-3f);
    EXPECT_LT(stranger.velocity().Length(), 1e-4f) << "a layer outside the mask is not pushed";
}

INSTANTIATE_TEST_SUITE_P(Angles, SpeedUpPushTest,
                         ::testing::Values(PushCase{0.0f}, PushCase{35.0f}, PushCase{-90.0f}));

TEST_F(BoostersTest, SpeedUpArrowsLightUpOneAfterTheOtherAndRepeat) {
    SpeedUp* zone = Piece("Level/SpeedUp", {0.0f, 0.0f}).GetComponent<SpeedUp>();
    ASSERT_EQ(zone->arrows.size(), 4u);
    auto lit = [&] {
        std::string pattern;
        for (const auto& arrow : zone->arrows)
            pattern += arrow->color == zone->arrowColor2 ? '#' : '.';
        return pattern;
    };
    // A sweep lasts 4 × animationSpeed, then the row rests for animationRepeatDelay.
    Steps(1); // the sweep starts with the zone
    std::vector<std::string> seen;
    const double sweep = 4.0 * zone->animationSpeed + zone->animationRepeatDelay;
    for (double t = 0.0; t < 2.0 * sweep; t += kStep) {
        if (seen.empty() || seen.back() != lit()) seen.push_back(lit());
        Steps(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"#...", ".#..", "..#.", "...#", "....", "#...", ".#..", "..#.",
                                              "...#", "...."}));
}

// --- Spring flap -----------------------------------------------------------------------------------

class RessortTest : public BoostersTest {
protected:
    void SetUp() override {
        BoostersTest::SetUp();
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, -9.81f});
        ressort = Piece("Level/Ressort", {0.0f, 0.0f}).GetComponent<Ressort>();
        ASSERT_NE(ressort, nullptr);
        flap = ressort->platformJoint.Get();
        ASSERT_NE(flap, nullptr);
    }
    Ressort* ressort = nullptr;
    eng::HingeJoint* flap = nullptr;
};

TEST_F(RessortTest, ThrowsALandedFigureShortlyAfterItLandsAndSwingsBack) {
    // A body of the player's layer with the figure's mass lands on the back of the flap.
    eng::RigidBody& figure = Crate("figure", {-2.3f, 1.0f}, GameLayers::playerLimbs, {0.5f, 1.6f}, 11.0f);
    Run(0.5);
    ASSERT_TRUE(ressort->activated) << "the landing starts the cycle";
    EXPECT_LT(figure.velocity().Length(), 0.5f) << "it rests on the flap until the launch";
    EXPECT_NEAR(flap->angle(), 0.0f, 2.0f);

    float highest = figure.position().y, fastest = 0.0f;
    for (double t = 0.0; t < 1.5; t += kStep) {
        Steps(1);
        highest = std::max(highest, figure.position().y);
        fastest = std::max(fastest, figure.velocity().y);
    }
    EXPECT_GT(fastest, 6.0f) << "thrown upwards";
    EXPECT_GT(highest, 2.5f);
    EXPECT_LT(flap->angle(), -40.0f) << "swung up against its stop";

    Run(2.0); // the slow swing back ends 3.25 s after the landing
    EXPECT_FALSE(ressort->activated);
    EXPECT_FALSE(flap->useMotor);
    EXPECT_NEAR(flap->angle(), 0.0f, 3.0f) << "back down, ready for the next landing";
}

TEST_F(RessortTest, LandingsDuringACycleAreIgnoredAndOneAfterItStartsAnother) {
    ressort->ActivateSpring();
    ASSERT_TRUE(ressort->activated);
    Run(0.3);
    ressort->ActivateSpring(); // a second landing within the 3.25 s cycle
    Run(3.0);
    EXPECT_FALSE(ressort->activated) << "one cycle, ended 3.25 s after the first landing";
    ressort->ActivateSpring();
    EXPECT_TRUE(ressort->activated);
    Run(0.75 + 1.5 + 1.0 + 0.05);
    EXPECT_FALSE(ressort->activated);
}

TEST_F(RessortTest, OnlyTheMaskedLayersStartIt) {
    Crate("box", {-2.3f, 0.8f}, GameLayers::props);
    Run(0.5);
    EXPECT_FALSE(ressort->activated);
}

// --- Moving platform -------------------------------------------------------------------------------

TEST(MovingPlatformEase, LinearAtZeroAndSlowAtTheEndsAbove) {
    struct Case {
        float ease, x, expected;
    };
    for (const Case c :
         {Case{0.0f, 0.25f, 0.25f}, Case{0.0f, 0.8f, 0.8f}, Case{2.0f, 0.5f, 0.5f}, Case{2.0f, 0.1f, 0.0014f},
          Case{2.0f, 0.9f, 0.9986f}, Case{1.0f, 0.0f, 0.0f}, Case{1.0f, 1.0f, 1.0f}})
        EXPECT_NEAR(MovingPlatform::Ease(c.x, c.ease), c.expected, 1e-3f) << c.ease << " at " << c.x;
}

class MovingPlatformTest : public BoostersTest {
protected:
    void SetUp() override {
        BoostersTest::SetUp();
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, -9.81f});
    }
    MovingPlatform& Platform(std::vector<eng::Vec3> waypoints, bool cyclic, float speed, float wait,
                             float ease) {
        MovingPlatform* p = Piece("Level/MovingPlatform", {0.0f, 0.0f}).GetComponent<MovingPlatform>();
        p->localWaypoints = std::move(waypoints);
        p->cyclic = cyclic;
        p->speed = speed;
        p->waitTime = wait;
        p->easeAmount = ease;
        return *p;
    }
    /// The platform's x every `kStep` for `seconds`.
    std::vector<float> Track(const MovingPlatform& p, double seconds) {
        std::vector<float> xs;
        for (double t = 0.0; t < seconds; t += kStep) {
            Steps(1);
            xs.push_back(p.rb->position().x);
        }
        return xs;
    }
};

TEST_F(MovingPlatformTest, CarriesAStandingBoxThroughItsWaypointsWithPauses) {
    // A to B is 4 m at 2 m/s: 2 s a leg, then a 1 s pause at each waypoint.
    MovingPlatform& p = Platform({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}}, false, 2.0f, 1.0f, 1.5f);
    eng::RigidBody& box = Crate("box", {0.0f, 0.5f}, GameLayers::props);
    Run(0.5); // the box settles on the platform, which is on its way to B
    const float boxOffset = box.position().x - p.rb->position().x;

    Run(1.6); // 2.1 s: at B and pausing
    EXPECT_NEAR(p.rb->position().x, 4.0f, 0.02f);
    EXPECT_NEAR(box.position().x - p.rb->position().x, boxOffset, 0.1f) << "the box rode along";
    const eng::Vec2 pausedAt = p.rb->position();
    Run(0.8);
    EXPECT_LT((p.rb->position() - pausedAt).Length(), 1e-3f) << "paused a second at B";
    Run(1.5); // up to C (1 s), pausing there
    EXPECT_NEAR(p.rb->position().y, 2.0f, 0.02f);
    EXPECT_NEAR(box.position().y, p.rb->position().y + 0.45f, 0.1f) << "lifted with it";
    EXPECT_NEAR(box.position().x - p.rb->position().x, boxOffset, 0.15f);

    // Back and forth: from C the platform goes back to B, then A, where it pauses again.
    Run(0.6 + 1.0 + 1.0 + 2.0 + 0.3);
    EXPECT_NEAR(p.rb->position().x, 0.0f, 0.05f);
    EXPECT_NEAR(p.rb->position().y, 0.0f, 0.05f);
}

TEST_F(MovingPlatformTest, ACyclicPlatformGoesOnFromTheLastWaypointToTheFirst) {
    MovingPlatform& p = Platform({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, true, 4.0f, 0.0f, 0.0f);
    std::vector<eng::Vec2> track;
    for (double t = 0.0; t < 2.5; t += kStep) {
        Steps(1);
        track.push_back(p.rb->position());
    }
    auto reaches = [&](eng::Vec2 corner, size_t from) {
        for (size_t i = from; i < track.size(); ++i)
            if ((track[i] - corner).Length() < 0.05f) return i;
        return track.size();
    };
    const size_t atC = reaches({2.0f, 2.0f}, 0);
    const size_t backAtA = reaches({0.0f, 0.0f}, atC);
    ASSERT_LT(backAtA + 5, track.size()) << "A→B→C, then straight back to A";
    EXPECT_LT(std::abs(track[backAtA + 5].y), 0.05f) << "from A on towards B, not back up to C";
    EXPECT_GT(track[backAtA + 5].x, 0.2f);
}

TEST_F(MovingPlatformTest, EasedLegsAreSlowAtTheEndsAndHalfWayAtHalfTime) {
    MovingPlatform& p = Platform({{0, 0, 0}, {4, 0, 0}}, false, 2.0f, 0.5f, 2.0f);
    const std::vector<float> xs = Track(p, 2.0);
    // Progress runs evenly over the 2 s leg; the eased position lags at the start and the end. A frame's
    // move is made by the next physics step, so the platform shows a frame's target one frame later.
    EXPECT_NEAR(xs[50], 2.0f, 0.05f) << "half way at half time";
    EXPECT_LT(xs[9], 0.05f) << "barely moving after 0.2 s";
    EXPECT_GT(xs[89], 3.95f) << "barely moving 0.2 s before the end";
}

} // namespace
} // namespace level_testing
