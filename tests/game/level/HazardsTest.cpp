// The hazards on real bodies, one piece at a time: the saw slows and cuts, the barrel throws and hurts
// by distance behind no wall and sets off its neighbours once, the blade spins while on, the piston
// strikes and will not be driven again until it has pulled back.

#include "tests/game/level/LevelFixture.h"

#include "engine/assets/Resources.h"
#include "game/effects/ExplosionParticle.h"
#include "game/level/CircularSaw.h"
#include "game/level/ExplosiveBarrel.h"
#include "game/level/Piston.h"
#include "game/level/RotatingBlade.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanPhysicsLimb.h"

#include <cmath>

namespace level_testing {

/// Records the damage that reaches it.
class HurtRecorder : public eng::Component, public IDamageable {
    FLIPFALL_COMPONENT(HurtRecorder, eng::Component)
public:
    std::vector<ExplosionDamageArgs> explosions;
    int bullets = 0;
    void GetCollisionDamage(const CollisionDamageArgs&) override {}
    void GetBulletDamage(const BulletDamageArgs&) override { ++bullets; }
    void GetOtherDamage(const OtherDamageArgs& args) override {
        // Get gives null for other kinds of damage, so only explosions are kept. They are stored
        // as copies, to be read after the call is over.
        if (const ExplosionDamageArgs* e = args.Get<ExplosionDamageArgs>()) explosions.push_back(*e);
    }
};
FLIPFALL_REGISTER_COMPONENT(HurtRecorder);

namespace {

class HazardsTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        GameLayers::Register();
    }
    /// A flat saw: a static box 4 m wide whose top is at y = 0.
    CircularSaw& Saw(float damage) {
        eng::SceneObject& o = Object("saw", {0.0f, -0.5f}, GameLayers::hazards);
        // No friction, so that only the saw changes a body's speed along the top.
        Box(o, {4.0f, 1.0f}, false).friction = 0.0f;
        CircularSaw* saw = o.AddComponent<CircularSaw>();
        saw->damage = damage;
        return *saw;
    }
    HurtRecorder& Victim(eng::Vec2 at, const std::string& name = "victim") {
        eng::RigidBody& ball = Ball(name, at, GameLayers::props);
        return *ball.sceneObject().AddComponent<HurtRecorder>();
    }
    ExplosiveBarrel& Barrel(eng::Vec2 at, const std::string& name = "barrel") {
        eng::SceneObject* source = eng::Resources::Load("Level/ExplosiveBarrel");
        EXPECT_NE(source, nullptr);
        eng::SceneObject* copy = engine.Instantiate(*source, eng::Vec3{at, 0.0f}, eng::Rotation{});
        copy->SetName(name);
        return *copy->GetComponent<ExplosiveBarrel>();
    }
    static int LiveExplosions(const eng::Engine& engine) {
        int n = 0;
        // Adds 1 for each effect that is running; inactive ones are found too but count as 0.
        for (const ExplosionParticle* p : engine.FindComponents<ExplosionParticle>()) n += p->isActive;
        return n;
    }
};

TEST_F(HazardsTest, TheSawLetsABodyGoOnAtHalfItsSpeedAndNeverFasterThanTwo) {
    struct Case {
        // Half the speed, at most 2: 10 gives 5 and is held to 2, while 3 gives 1.5. A speed near
        // zero becomes exactly 0; 5e-7 would fail, since EXPECT_FLOAT_EQ allows only a few units
        // in the last place.
        float speed, after; // m/s
    } cases[] = {{10.0f, 2.0f}, {3.0f, 1.5f}, {1.0f, 0.5f}, {1e-6f, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CircularSaw::SlowedSpeed(c.speed), c.after) << c.speed;

    // A body sliding onto it keeps its direction and leaves its first contact step at the slowed speed.
    Saw(10.0f);
    // With a radius of 0.25 the ball starts 1 cm deep in the saw, so the contact exists in the
    // very first step.
    eng::RigidBody& ball = Ball("ball", {-1.5f, 0.24f}, GameLayers::props);
    ball.sceneObject().GetComponent<eng::Collider>()->friction = 0.0f;
    ball.SetVelocity({10.0f, 0.0f});
    // One step only, so that the speed is read after a single slowing.
    Steps(1);
    EXPECT_NEAR(ball.velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(ball.velocity().y, 0.0f, 1e-3f);
}

TEST_F(HazardsTest, ALimbOnTheSawIsCutByItsDamageTimesTheStepOnEveryStepOfTheContact) {
    Saw(25.0f);
    eng::SceneObject& figure = Object("figure", {0.0f, 0.0f});
    auto* controller = figure.AddComponent<StickmanPhysicsController>();
    eng::RigidBody& body = Ball("limb", {0.0f, 0.24f}, GameLayers::playerLimbs);
    auto* limb = body.sceneObject().AddComponent<StickmanPhysicsLimb>();
    // The limb's damage reaches the controller through this link; without it the listener below
    // would hear nothing.
    limb->physicsController = controller;
    std::vector<float> cuts;
    controller->OnLimbOtherDamage.Add(
        [&](const OtherDamageArgs& args, StickmanPhysicsLimb&) {
            if (const auto* saw = args.Get<CircularSawCollisionArgs>()) cuts.push_back(saw->damage);
        },
        controller);
    Steps(50); // 1 s
    // One of the 50 steps is allowed for the contact to begin.
    ASSERT_GE(cuts.size(), 49u);
    // 25 per second over a step of 0.02 s makes 0.5 a cut.
    for (const float cut : cuts) EXPECT_FLOAT_EQ(cut, 25.0f * kStep);
    float total = 0.0f;
    for (const float cut : cuts) total += cut;
    // The tolerance is just over one cut, 0.505, so 49 to 51 cuts pass.
    EXPECT_NEAR(total, 25.0f, 25.0f * kStep * 1.01f) << "about its damage per second";
}

TEST_F(HazardsTest, ABarrelHurtsByDistanceWhatNoWallShieldsAndExplodesOnlyOnce) {
    ExplosiveBarrel& barrel = Barrel({0.0f, 0.0f});
    barrel.explosionRadius = 4.0f;
    barrel.explosionDamage = 5.0f;
    barrel.explosionMask = eng::LayerMask(1u << GameLayers::props);
    HurtRecorder& centre = Victim({0.0f, 0.0f}, "centre");
    HurtRecorder& half = Victim({0.0f, 2.0f}, "half");
    HurtRecorder& edge = Victim({-4.0f, 0.0f}, "edge");
    // Its nearest point is 4.25 m away, outside the radius even when the ball's size counts.
    HurtRecorder& beyond = Victim({0.0f, -4.5f}, "beyond");
    // At 3 m of 4 it would take 5 * (1 - 3 / 4) = 1.25 if the wall did not stand between.
    HurtRecorder& shielded = Victim({3.0f, 0.0f}, "shielded");
    eng::SceneObject& wall = Object("wall", {1.5f, 0.0f}, GameLayers::ground);
    Box(wall, {0.2f, 1.0f}, false);
    const eng::Vec2 shieldedAt = shielded.transform().position().xy();
    // No step before the blast: the victim at the centre is still there.

    BulletDamageArgs bullet;
    // The second bullet hits a barrel that has already gone off and must add no blast, so no
    // victim below has more than one hit.
    barrel.GetBulletDamage(bullet);
    barrel.GetBulletDamage(bullet);
    // Damage falls in a straight line with distance: 5 at the centre, 5 * (1 - 2 / 4) = 2.5 at 2 m
    // and 0 at 4 m, where the victim is still told of the blast.
    struct Case {
        const HurtRecorder* victim;
        size_t hits;
        float damage;
    } cases[] = {{&centre, 1, 5.0f}, {&half, 1, 2.5f}, {&edge, 1, 0.0f}, {&beyond, 0, 0.0f}, {&shielded, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victim->sceneObject().name());
        // Has to stop the test on a mismatch, since the lines below read the first entry.
        ASSERT_EQ(c.victim->explosions.size(), c.hits);
        if (c.hits) {
            EXPECT_FLOAT_EQ(c.victim->explosions[0].damage, c.damage);
            EXPECT_FLOAT_EQ(c.victim->explosions[0].mainDamage, 5.0f);
        }
    }
    // The blast has set the speeds; a step turns them into movement.
    Steps(1);
    EXPECT_GT(half.transform().position().y, 2.0f) << "thrown away from the centre";
    EXPECT_EQ(shielded.transform().position().xy(), shieldedAt) << "the wall takes the push too";
    EXPECT_EQ(LiveExplosions(engine), 1);
}

TEST_F(HazardsTest, ABarrelSetsOffTheBarrelsNearItEvenBehindAWallEachWithItsOwnBlast) {
    ExplosiveBarrel& first = Barrel({0.0f, 0.0f}, "first");
    // The chain goes by distance from the first barrel: 2 m and 2.5 m lie within its 3 m, 3.5 m
    // does not.
    ExplosiveBarrel& second = Barrel({2.0f, 0.0f}, "second");
    ExplosiveBarrel& walled = Barrel({-2.5f, 0.0f}, "walled");
    ExplosiveBarrel& far = Barrel({0.0f, 3.5f}, "far"); // within reach, beyond the chain's 3 m
    eng::SceneObject& wall = Object("wall", {-1.2f, 0.0f}, GameLayers::ground);
    Box(wall, {0.2f, 2.0f}, false);
    for (ExplosiveBarrel* b : {&first, &second, &walled, &far}) {
        // The blast may strike barrels here, so the far one staying whole shows that being struck
        // by a blast does not set a barrel off.
        b->explosionMask = eng::LayerMask(1u << GameLayers::hazards);
        b->explosionBlockMask = eng::LayerMask(1u << GameLayers::ground);
    }
    // This reference can still be asked after the step whether the object lives; a plain one could
    // not.
    const eng::Ref<eng::SceneObject> farObject(&far.sceneObject());
    Steps(1);
    first.GetBulletDamage(BulletDamageArgs{});
    // Read without a step in between: the chain runs within the same call.
    EXPECT_TRUE(second.detonated);
    EXPECT_TRUE(walled.detonated) << "a wall shields from the blast, not from the chain";
    EXPECT_FALSE(far.detonated);
    EXPECT_EQ(LiveExplosions(engine), 3);
    Steps(1);
    EXPECT_TRUE(farObject) << "only the barrels that went off are gone";
    EXPECT_EQ(engine.FindComponents<ExplosiveBarrel>().size(), 1u);
}

TEST_F(HazardsTest, TheBladeSpinsItsRazorsAtItsSpeedOnlyWhileItIsOn) {
    eng::SceneObject* source = eng::Resources::Load("Level/RotatingBlade");
    ASSERT_NE(source, nullptr);
    RotatingBlade& blade = *engine.Instantiate(*source, eng::Vec3{}, eng::Rotation{})->GetComponent<RotatingBlade>();
    ASSERT_EQ(blade.razorsRb.size(), 2u);
    // Instantiation alone sets this up; no step has run yet.
    EXPECT_TRUE(eng::PhysicsWorld::Of(engine).IsIgnoringCollision(*blade.razorsColliders[0], *blade.razorsColliders[1]));
    blade.rotationSpeed = 90.0f;
    ASSERT_TRUE(blade.IsUsed()) << "the template starts it on";
    const float start = blade.razorsRb[0]->rotation();
    // 50 steps of 1.8 degrees. The tolerance of 0.5 is less than one step, and a quarter turn
    // keeps clear of the wrap at 180.
    Steps(50);
    EXPECT_NEAR(eng::DeltaAngle(start, blade.razorsRb[0]->rotation()), 90.0f, 0.5f);
    blade.StopUse();
    const float stopped = blade.razorsRb[0]->rotation();
    // 0.4 s, in which running razors would turn 36 degrees.
    Steps(20);
    EXPECT_NEAR(blade.razorsRb[0]->rotation(), stopped, 1e-3f);
}

TEST_F(HazardsTest, APistonStruckOutCannotBeDrivenUntilItHasPulledBackByItself) {
    eng::SceneObject* source = eng::Resources::Load("Level/Piston");
    ASSERT_NE(source, nullptr);
    Piston& piston = *engine.Instantiate(*source, eng::Vec3{}, eng::Rotation{})->GetComponent<Piston>();
    Steps(30); // past the least time between two extensions
    eng::ConfigurableJoint& joint = *piston.pistonJoint;
    EXPECT_FLOAT_EQ(joint.targetPosition, piston.startExtensionLength);

    // The target changes at once, without a step; the head follows over the next ones.
    piston.OnPistonHeadCollision();
    EXPECT_FLOAT_EQ(joint.targetPosition, piston.targetExtensionLength);
    EXPECT_TRUE(piston.isAutoReturning);
    Steps(25);
    EXPECT_GT(joint.translation(), piston.targetExtensionLength * 0.8f) << "the head has shot out";
    // The x scale can be compared with a distance in metres because the unscaled rod is one unit
    // long.
    const eng::Vec3 rod = piston.pistonRodT->localScale();
    EXPECT_NEAR(rod.x, (piston.pistonHeadT->position() - piston.pistonBaseT->position()).Length(), 0.05f)
        << "the rod spans base to head";
    // While the piston is out and waiting to return, neither a stop nor another hit may move the
    // target.
    piston.StopUse();
    piston.OnPistonHeadCollision();
    EXPECT_FLOAT_EQ(joint.targetPosition, piston.targetExtensionLength) << "nothing drives it meanwhile";
    // The 3 s run from the strike and 25 steps, 0.5 s, are spent, so 2.6 s more ends 0.1 s past
    // the return.
    Run(3.0 - 25 * kStep + 0.1);
    EXPECT_FALSE(piston.isAutoReturning);
    EXPECT_FLOAT_EQ(joint.targetPosition, piston.startExtensionLength) << "it pulled back by itself after 3 s";
    // The return is over, so the drive is accepted at once, again without a step.
    piston.StartUse();
    EXPECT_FLOAT_EQ(joint.targetPosition, piston.targetExtensionLength) << "and may strike again";
}

} // namespace
} // namespace level_testing
