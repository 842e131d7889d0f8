// Firearms on real bodies: the cadence, the ammunition, the aim and range tests, the pellets of a
// shotgun, the tracer, the player's gun and a weapon that has lost its grip.

#include "tests/game/combat/CombatFixture.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/combat/EnemyWeapon.h"
#include "game/combat/PlayerWeapon.h"
#include "game/combat/StickmanWeaponIK.h"

#include <cmath>
#include <limits>

namespace combat_testing {
namespace {

// Fires single weapons at simple targets without gravity and checks when a trigger counts, where
// the bullets go and what they leave behind. The Weapon template builds a body with muzzle, flash
// and tracer lines, and gives enemy weapons an aim component that holds the target. Targets record
// the bullets they receive, while recoil and push are read from the velocities of the bodies. Time
// moves on only when a test runs frames, so what a shot does at once can be told apart from what
// comes later.
class WeaponTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // Without gravity the weapons and targets stay where they were put, and a change in
        // velocity comes from a shot.
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, 0.0f});
    }

    /// A weapon body at `at` whose barrel points along +x from a muzzle 0.3 m ahead, aimed by a bare
    /// aim component at `target` (none: no target).
    template <class W> W& Weapon(eng::Vec2 at, const eng::Transform* target, int lines = 1) {
        // The object stays under construction until all references are set, so the components
        // start with a complete weapon and not with empty fields.
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("weapon");
        o.SetLayer(GameLayers::weapons);
        o.transform().SetPosition(eng::Vec3{at, 0.0f});
        auto* rb = o.AddComponent<eng::RigidBody>();
        rb->useGravity = false;
        o.AddComponent<eng::BoxCollider>()->size = {0.3f, 0.1f};
        W* weapon = o.AddComponent<W>();
        eng::SceneObject& muzzle = engine.CreateObjectUnderConstruction("muzzle", &o);
        muzzle.transform().SetLocalPosition({0.3f, 0.0f, 0.0f});
        weapon->shootPoint = &muzzle.transform();
        auto* flash = engine.CreateObjectUnderConstruction("flash", &muzzle).AddComponent<eng::SpriteRenderer>();
        flash->SetEnabled(false);
        weapon->muzzleFlash = flash;
        // Decided when the template is compiled: the player's gun is not an EnemyWeapon, so the
        // lines for the body and the aim are left out for it.
        if constexpr (std::is_base_of_v<EnemyWeapon, W>) weapon->rb = rb;
        // Ground is in the mask beside the player's limbs so that walls stop a bullet; tests with
        // other targets replace the mask.
        weapon->shootLayerMask = eng::LayerMask(1u << GameLayers::playerLimbs | 1u << GameLayers::ground);
        for (int i = 0; i < lines; ++i) {
            eng::SceneObject& line = engine.CreateObjectUnderConstruction("line", &o);
            auto* renderer = line.AddComponent<eng::LineRenderer>();
            renderer->SetEnabled(false);
            // A shotgun keeps a list with one line per pellet, while the other weapons have a
            // single line, where the last one made would win.
            if constexpr (std::is_base_of_v<EnemyShotgun, W>) weapon->lineRenderes.emplace_back(renderer);
            else weapon->bulletLine = renderer;
        }
        if constexpr (std::is_base_of_v<EnemyWeapon, W>) {
            eng::SceneObject& aim = engine.CreateObjectUnderConstruction("aim", &o);
            auto* ik = aim.AddComponent<StickmanWeaponIK>();
            ik->directionStartPoint = &muzzle.transform();
            // With no target given, the reference stays empty, which is the state the test without
            // a target needs.
            if (target) ik->currentIKTarget.target = const_cast<eng::Transform*>(target);
            weapon->weaponIK = ik;
        }
        engine.FinishConstruction(o);
        return *weapon;
    }
};

TEST_F(WeaponTest, AWeaponTriggeredEveryFrameFiresFirstThenOnceItsPeriodHasPassed) {
    PlayerWeapon& gun = Weapon<PlayerWeapon>({0, 0}, nullptr);
    gun.fireRate = 0.5f;
    std::vector<double> shots;
    for (int i = 0; i < 120; ++i) {
        // The time is noted before the frame moves the clock, so the first shot stands at exactly
        // zero.
        if (gun.ShootInput()) shots.push_back(engine.time().time());
        engine.RunFrame(kDt);
    }
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[0], 0.0) << "the first trigger fires at once";
    for (size_t i = 1; i < shots.size(); ++i) {
        // The period has to be fully over, so the gap is more than 0.5 s, and because triggers
        // come once a frame it is at most one frame longer.
        EXPECT_GT(shots[i] - shots[i - 1], 0.5) << i;
        EXPECT_LE(shots[i] - shots[i - 1], 0.5 + kDt + 1e-6) << "the first frame after the period fires";
    }
    // Reading the state after the period has run out makes the weapon ready.
    gun.ShootInput();
    // The field shows the state as last stored, while weaponState() first checks whether the
    // period has run out. That is why the same weapon reads as cooling down here and as ready
    // after 0.6 s.
    EXPECT_EQ(gun._weaponState, WeaponState::cooldown);
    RunFor(0.6);
    EXPECT_EQ(gun.weaponState(), WeaponState::ready_to_shot);
}

TEST_F(WeaponTest, AmmunitionModulesReportTheirCountsAndALimitedOneReloadsBeforeItFires) {
    const IAmmoSupplyModule none;
    const InfiniteAmmoSupplyModule infinite;
    struct Case {
        const IAmmoSupplyModule* module;
        bool hasAmmo;
        // The plain module has no ammunition and reports -1 for both counts; the infinite one
        // reports the largest 32-bit int.
        int count;
    } cases[] = {{&none, false, -1}, {&infinite, true, 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.module->HasAmmo(), c.hasAmmo);
        EXPECT_EQ(c.module->GetCurrentAmmoCount(), c.count);
        EXPECT_EQ(c.module->GetMaxAmmoCount(), c.count);
    }

    PlayerWeapon& gun = Weapon<PlayerWeapon>({0, 0}, nullptr);
    EXPECT_NE(dynamic_cast<InfiniteAmmoSupplyModule*>(&gun.ammoSupplyModule()), nullptr) << "made on first use";
    // Three rounds at most and none loaded. The first trigger starts the reload and fills the
    // count to 3, the second finds it done and makes the weapon ready, and only the third fires,
    // leaving 2.
    gun._ammoSupplyModule = std::make_unique<LimitedAmmoSupplyModule>(3, 0);
    EXPECT_FALSE(gun.ShootInput());
    EXPECT_EQ(gun._weaponState, WeaponState::reloading);
    EXPECT_EQ(gun.ammoSupplyModule().GetCurrentAmmoCount(), 3);
    EXPECT_FALSE(gun.ShootInput());
    EXPECT_EQ(gun._weaponState, WeaponState::ready_to_shot);
    EXPECT_TRUE(gun.ShootInput());
    EXPECT_EQ(gun.ammoSupplyModule().GetCurrentAmmoCount(), 2);
}

TEST_F(WeaponTest, AnEnemyWeaponFiresAtATargetWithinItsRangeAndConeAndSpendsTheTriggerOtherwise) {
    // The cone's edge lies between the last two cases: 1.5 m aside at 6 m is 14 degrees and still
    // fires, 1.7 m is 15.8 and does not. Firing is not hitting, since the bullet follows the
    // barrel and not the line to the target: in the third case it passes 1.5 m beside it.
    struct Case {
        const char* what;
        eng::Vec2 target; // m from the muzzle
        bool fires;       // recoil and tracer
        bool hit;         // the ray, straight along the barrel, meets the target
    } cases[] = {
        {"exactly at the range", {10.0f, 0.0f}, true, true},
        {"just beyond it", {10.05f, 0.0f}, false, false},
        {"off the barrel inside the cone", {6.0f, 1.5f}, true, false}, // 14 degrees
        {"outside the cone", {6.0f, 1.7f}, false, false},              // 15.8 degrees
    };
    float lane = 0.0f; // each case on a line of its own, 20 m apart
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lane += 20.0f;
        // The muzzle is 0.3 m ahead of the weapon's centre, so that much is added to measure the
        // target's distance from the muzzle; otherwise the case at exactly 10 m would be at 9.7.
        DamageRecorder& target = Target(eng::Vec2{0.3f, lane} + c.target, GameLayers::playerLimbs, 0.2f);
        EnemyWeapon& weapon = Weapon<EnemyWeapon>({0, lane}, &target.transform());
        weapon.maxShootRadius = 10.0f;
        weapon.shotForce = 200.0f;
        weapon.recoilForce = 50.0f;
        EXPECT_TRUE(weapon.ShootInput()) << "the trigger is accepted either way";
        // A refused shot still costs the period: the weapon goes into cooldown even though no
        // bullet left.
        EXPECT_EQ(weapon._weaponState, WeaponState::cooldown);
        // Checked before a frame runs, since the flash is lit inside the trigger call and goes out
        // after a short time.
        EXPECT_EQ(weapon.muzzleFlash->enabled(), c.fires) << "a flash at the muzzle for a bullet that leaves";
        Frames(2);
        EXPECT_EQ(weapon.rb->velocity().x < 0.0f, c.fires) << "pushed back along the barrel";
        EXPECT_EQ(weapon.bulletLineRoutine.IsRunning(), c.fires) << "a tracer";
        // The target is pushed only where the ray meets it, so this separates a hit from a shot
        // that merely left the barrel.
        EXPECT_EQ(target.sceneObject().GetComponent<eng::RigidBody>()->velocity().x > 0.0f, c.hit);
        ASSERT_EQ(target.bullets.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            EXPECT_FLOAT_EQ(target.bullets[0].damage, 200.0f);
        }
        // The two frames above have already used part of the flash's time, so a full length more
        // is sure to see it out.
        RunFor(weapon.muzzleFlashTime);
        EXPECT_FALSE(weapon.muzzleFlash->enabled());
    }
}

TEST_F(WeaponTest, WithoutATargetAnEnemyWeaponNeverShoots) {
    DamageRecorder& target = Target({3.0f, 0.0f}, GameLayers::playerLimbs);
    EnemyWeapon& weapon = Weapon<EnemyWeapon>({0, 0}, nullptr);
    // Without a target the direction is infinite, so the distance can never be within the range
    // and the trigger leads to no shot.
    EXPECT_TRUE(std::isinf(weapon.weaponIK->GetTargetDirection().x));
    for (int i = 0; i < 100; ++i) {
        weapon.ShootInput();
        engine.RunFrame(kDt);
    }
    EXPECT_TRUE(target.bullets.empty());
    EXPECT_EQ(weapon.rb->velocity().x, 0.0f);
}

TEST_F(WeaponTest, AShotgunFiresFourPelletsAcrossItsFanWithOneRecoil) {
    DamageRecorder& aimed = Target({4.0f, 0.0f}, GameLayers::playerLimbs, 0.1f, "aimed");
    EnemyShotgun& shotgun = Weapon<EnemyShotgun>({0, 0}, &aimed.transform(), 4);
    // Four pellets share a fan of 15 degrees with one on each edge, which makes three gaps of 5
    // degrees: -7.5, -2.5, 2.5 and 7.5.
    EXPECT_EQ(shotgun.PelletAngles(), (std::vector<float>{-7.5f, -2.5f, 2.5f, 7.5f}));
    engine.Destroy(aimed.sceneObject()); // the aim stays on its spot; the pellets hit what lies in the fan
    std::vector<DamageRecorder*> targets;
    // One target stands 5 m out along each pellet's line. Neighbours 5 degrees apart are about
    // 0.44 m from each other, more than two radii of 0.12, so no target can catch a second pellet.
    for (const float angle : shotgun.PelletAngles())
        targets.push_back(&Target(eng::Vec2{0.3f, 0.0f} + eng::Rotate({5.0f, 0.0f}, angle), GameLayers::playerLimbs, 0.12f));
    eng::SceneObject& aim = engine.CreateObject("aim point");
    // The aim point lies 5 m straight ahead of the muzzle, between the two inner pellets, so the
    // shotgun is on target without anything standing in the middle.
    aim.transform().SetPosition({5.3f, 0.0f, 0.0f});
    shotgun.weaponIK->currentIKTarget.target = &aim.transform();

    const eng::Vec2 before = shotgun.rb->velocity();
    ASSERT_TRUE(shotgun.ShootInput());
    Frames(2);
    for (size_t i = 0; i < targets.size(); ++i) {
        ASSERT_EQ(targets[i]->bullets.size(), 1u) << i;
        const float angle = std::atan2(targets[i]->bullets[0].bulletDirection.y, targets[i]->bullets[0].bulletDirection.x);
        EXPECT_NEAR(angle * eng::kRad2Deg, shotgun.PelletAngles()[i], 0.01f);
    }
    const float mass = shotgun.rb->simulatedMass();
    // The recoil acts as a force over one physics step of 0.02 s, so the speed changes by force ×
    // 0.02 / mass. One push for each pellet would give four times that.
    EXPECT_NEAR((shotgun.rb->velocity() - before).x, -shotgun.recoilForce * 0.02f / mass, 1e-3f) << "one recoil";
    for (const eng::Ref<eng::LineRenderer>& line : shotgun.lineRenderes) EXPECT_TRUE(line->enabled());
}

TEST_F(WeaponTest, AnEnemyTracerShowsWholeForAFifthOfItsTimeThenShrinksToTheHitAndGoes) {
    eng::SceneObject& wall = Ground({8.3f, 0.0f}, {0.2f, 4.0f});
    (void)wall;
    eng::SceneObject& aim = engine.CreateObject("aim point");
    // The aim point is nearer than the wall, so the tracer's end at 8.2 shows that the bullet
    // flies on to what it hits and does not stop at the aim.
    aim.transform().SetPosition({6.0f, 0.0f, 0.0f});
    EnemyWeapon& weapon = Weapon<EnemyWeapon>({0, 0}, &aim.transform());
    weapon.fireRate = 1.0f;
    weapon.shotTrailTime = 0.1f;
    ASSERT_TRUE(weapon.ShootInput());
    eng::LineRenderer& line = *weapon.bulletLine;
    // The wall is 0.2 m thick around 8.3, so its near face is at 8.2 and the line is 7.9 m long.
    // That makes 0.79 s in all, with the line whole for the first 0.158 s.
    const float length = 8.2f - 0.3f;               // muzzle to the wall's face
    const double total = 1.0 * 0.1 * length;        // s
    EXPECT_NEAR(line.GetPosition(1).x, 8.2f, 1e-3f); // ends at the hit
    std::vector<std::pair<double, float>> tails;    // time since the shot, start of the line
    while (line.enabled() && engine.time().time() < 5.0) {
        engine.RunFrame(kDt);
        // The shot was fired before any frame ran, at time zero, so the engine's clock is also the
        // time since the shot.
        tails.emplace_back(engine.time().time(), line.GetPosition(0).x);
    }
    EXPECT_FALSE(line.enabled()) << "the tracer goes";
    for (const auto& [t, x] : tails) {
        // The frames around the change from whole to shrinking belong to neither branch, because
        // the exact frame of the change is not fixed.
        if (t < total * 0.2 - kDt) {
            EXPECT_NEAR(x, 0.3f, 1e-4f) << "whole at " << t;
        } else if (t > total * 0.2 + 2 * kDt && t < total) {
            EXPECT_GT(x, 0.3f) << "shrinking at " << t;
        }
    }
    EXPECT_NEAR(tails.back().first, total, 3 * kDt) << "lasts fireRate × trail × length";
}

TEST_F(WeaponTest, ThePlayersGunPushesOnlyBodiesSlowerThanFifteenAndHurtsWhatTouchesTheMuzzleAgain) {
    // The limit itself is not pushed: 14.9 m/s still is, 15 is not.
    struct Case {
        float speed; // m/s of the body shot
        bool pushed;
    } cases[] = {{0.0f, true}, {14.9f, true}, {15.0f, false}, {20.0f, false}};
    float lane = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        lane += 20.0f;
        PlayerWeapon& gun = Weapon<PlayerWeapon>({0, lane}, nullptr);
        gun.shootLayerMask = eng::LayerMask(1u << GameLayers::enemyLimbs);
        DamageRecorder& target = Target({5.0f, lane}, GameLayers::enemyLimbs);
        auto* body = target.sceneObject().GetComponent<eng::RigidBody>();
        // The body moves across the line of fire, so a speed along x can only come from the
        // bullet.
        body->SetVelocity({0.0f, c.speed});
        Frames(1);
        ASSERT_TRUE(gun.ShootInput());
        Frames(1);
        EXPECT_EQ(body->velocity().x > 0.1f, c.pushed);
        EXPECT_EQ(target.bullets.size(), 1u) << "hurt either way";
    }
    // A body pressed against the muzzle is hit by the ray and by the point-blank sweep.
    PlayerWeapon& gun = Weapon<PlayerWeapon>({0, 0}, nullptr);
    gun.shootLayerMask = eng::LayerMask(1u << GameLayers::enemyLimbs);
    // With a radius of 0.1 the body begins at x = 0.32, just ahead of the muzzle at 0.3. The ray
    // therefore starts outside it and can hit it, while it is still close enough for the sweep.
    DamageRecorder& close = Target({0.42f, 0.0f}, GameLayers::enemyLimbs, 0.1f, "close");
    Frames(1);
    ASSERT_TRUE(gun.ShootInput());
    EXPECT_EQ(close.bullets.size(), 2u);
}

TEST_F(WeaponTest, AWeaponThatLostAHandJointNeverFiresAgain) {
    eng::SceneObject& aim = engine.CreateObject("aim point");
    aim.transform().SetPosition({5.0f, 0.0f, 0.0f});
    EnemyWeapon& weapon = Weapon<EnemyWeapon>({0, 0}, &aim.transform());
    int told = 0;
    weapon.OnWeaponJointBreak.Add([&] { ++told; }, &weapon);
    // The break is reported to the weapon directly, without a real joint, so the state must change
    // within this call.
    weapon.OnJointBreak(1000.0f);
    EXPECT_EQ(weapon._weaponState, WeaponState::broken);
    EXPECT_EQ(told, 0) << "told a frame later, not from inside the physics step";
    // These frames last far longer than the one the message waits for, so a message sent again
    // would show in the count.
    for (int i = 0; i < 120; ++i) {
        EXPECT_FALSE(weapon.ShootInput());
        engine.RunFrame(kDt);
    }
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace combat_testing
