// Armed enemies against the real player figure: which limb they aim at, how they fire and hurt, what a
// wall does, and what happens when their weapon is shot out of their hands.

#include "game/combat/StickmanWeaponIK.h"

#include "engine/physics/HingeJoint.h"
#include "game/combat/PlayerWeapon.h"
#include "game/effects/FloatingInGameNotification.h"
#include "tests/game/combat/CombatFixture.h"

#include <set>

namespace combat_testing {
namespace {

// Sets armed enemies against a player figure that is held still, and checks the choice of target,
// the turning of the arms, the firing and the loss of the weapon. SetUp lays the ground and adds a
// scripted controller, whose game state the tests switch by hand. StillPlayer gives a fixed
// target, Arrange spreads its limbs out with walls or distance in the way, and Chosen asks the aim
// for a fresh decision. The firing tests also call OnPlayerJump, since the gameplay state alone
// lets an enemy aim but not shoot.
class StickmanWeaponIKTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The slab is centred at -0.5 and 1 m thick, so its top lies at y = 0, where the figures
        // stand.
        Ground({0.0f, -0.5f}, {60.0f, 1.0f});
        gc = &Controller<ScriptedController>();
    }

    /// The player's figure, taken off in place and then held still where it stands: a target that
    /// stays put, with every limb solid.
    StickmanPlayer& StillPlayer(eng::Vec2 feet) {
        StickmanPlayer& player = Player(feet);
        Frames(1);
        player.physicsAnimationController->RunJump(JumpEventParams{{0.0f, 1.0f}, 0.0f});
        Frames(1);
        // The jump comes first and gets a frame to take effect; making the body kinematic
        // afterwards freezes the limbs, so gravity and hits no longer move them.
        Ragdoll(player).SetKinematic(true);
        player.abilityProtectionPercent = 1.0f;
        return player;
    }
    /// Puts the player's limbs in a column 6 m left of the enemy's hands, 0.6 m apart in limb order from
    /// just above the ground,
    /// each behind a small wall when its name is in `hidden`; `far` is moved out of the weapon's range.
    void Arrange(StickmanPlayer& player, const StickmanWeaponIK& aim, const std::set<std::string>& hidden,
                 const std::string& far = "") {
        // The column is built around the hands of this enemy as they are now, so the enemy has to
        // be in place before the limbs are arranged.
        const eng::Vec2 hands = aim.anchorsHolder->position().xy();
        float y = 0.6f; // above the ground
        for (const auto& ref : Ragdoll(player).physicsLimbs) {
            const eng::Vec2 at =
                ref->limbName == far ? hands + eng::Vec2{-30.0f, 0.0f} : eng::Vec2{hands.x - 6.0f, y};
            ref->rb->SetPosition(at);
            ref->rb->SetRotation(
                180.0f); // each limb reaches away from the enemy, so a ray meets it at its end
            // The wall stands three quarters of the way along the line from hands to limb: 4.5 of
            // the 6 m across, and the same part of the height. The line to the next limb passes
            // 0.45 m from its centre, well clear of its half height of 0.25 m, so one wall hides
            // one limb.
            if (hidden.count(ref->limbName))
                Ground({hands.x - 4.5f, hands.y + (y - hands.y) * 0.75f}, {0.2f, 0.5f}, "cover");
            // The height grows for hidden and distant limbs too, so a limb has the same place in
            // the column in all cases.
            y += 0.6f;
        }
    }
    std::string Chosen(StickmanWeaponIK& aim) {
        // Putting the last look far in the past makes a new one due at once, so no frames have to
        // run and move the scene.
        aim.lastTargetResolutionTime = -100.0f;
        aim.ResolveTargetTransform();
        const eng::Transform* target = aim.currentIKTarget.target.Get();
        return target ? target->sceneObject().name() : "none";
    }

    ScriptedController* gc = nullptr;
};

TEST_F(StickmanWeaponIKTest, TheAimPicksTheMostValuableLimbAStraightLineReachesWithinRange) {
    StickmanEnemy& enemy = Enemy("Pistol", {0, 0});
    StickmanPlayer& player = StillPlayer({-8.0f, 0.0f});
    StickmanWeaponIK& aim = *enemy.stickmanWeaponIK;
    std::set<std::string> everything(StickmanSkeletonUtils::skeletonLimbs.begin(),
                                     StickmanSkeletonUtils::skeletonLimbs.end());
    // The sets name what is hidden, so taking the head and one foot out leaves exactly those two
    // in the open.
    std::set<std::string> allButHeadAndFoot = everything;
    allButHeadAndFoot.erase("head");
    allButHeadAndFoot.erase("lleg3");
    // The order of the cases matters: the last one finds nothing to aim at and expects spine0,
    // which is the target left by the case before it.
    struct Case {
        const char* what;
        std::set<std::string> hidden;
        std::string far;
        std::string chosen;
    } cases[] = {
        {"the whole body in the open", {}, "", "spine1"},
        {"only the head and a foot in the open", allButHeadAndFoot, "", "head"},
        {"spine1 behind a wall", {"spine1"}, "", "spine0"}, // spine0 and spine2 tie; the earlier limb wins
        {"spine1 out of range", {}, "spine1", "spine0"},
        {"nothing in the open", everything, "", "spine0"}, // the previous target stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (eng::SceneObject* cover = engine.FindObject("cover"); cover;
             cover = engine.FindObject("cover")) {
            // The new name takes the wall out of the search at once, so the loop ends even if the
            // destruction itself waits for the frame run below.
            cover->SetName("gone");
            engine.Destroy(*cover);
        }
        Frames(1);
        Arrange(player, aim, c.hidden, c.far);
        EXPECT_EQ(Chosen(aim), c.chosen);
    }
}

TEST_F(StickmanWeaponIKTest, TheArmsAimOnlyDuringGameplayAndTurnTheBarrelOntoTheTarget) {
    StickmanEnemy& enemy = Enemy("Pistol", {0, 0});
    StickmanPlayer& player = StillPlayer({-7.0f, 0.0f});
    (void)player;
    StickmanWeaponIK& aim = *enemy.stickmanWeaponIK;
    // The arms get two full seconds before the run, so a target found too early would show.
    RunFor(2.0);
    const eng::Vec3 anchor = aim.anchors[0].transform->localPosition();
    const float holder = aim.anchorsHolder->localAngle();
    EXPECT_FALSE(aim.currentIKTarget.target) << "no aim before the run";
    EXPECT_EQ(aim.anchorsHolder->localAngle(), holder);
    EXPECT_EQ(aim.anchors[0].transform->localPosition(), anchor);

    gc->SetGameState(GameState::gameplay);
    RunFor(2.0);
    ASSERT_TRUE(aim.currentIKTarget.target);
    EXPECT_EQ(aim.targetPlayer.Get(), &player) << "found at the first look";
    const eng::Vec2 barrel = enemy.enemyWeapon->shootPoint->right();
    const eng::Vec3 d = aim.GetTargetDirection();
    // The barrel is a physical body that trails the animated arms, so it is held to the weapon's
    // own limit for a shot and not to an exact match.
    EXPECT_LT(std::abs(eng::Rotation::FromToRotation(barrel, d.xy()).degrees),
              enemy.enemyWeapon->minShotAngleThreshold)
        << "the physical weapon follows the twin's arms onto the target";

    gc->SetGameState(GameState::after_gameplay);
    // Read after the state has changed but before another frame runs, so even the first frame
    // after the end must leave the angle alone.
    const float held = aim.anchorsHolder->localAngle();
    RunFor(1.0);
    EXPECT_EQ(aim.anchorsHolder->localAngle(), held) << "the anchors stay after the end";
}

TEST_F(StickmanWeaponIKTest, APistolEnemyFiresAtItsCadenceAndHurtsThePlayerButNotThroughAWall) {
    StickmanEnemy& enemy = Enemy("Pistol", {0, 0});
    StickmanPlayer& player = StillPlayer({-7.0f, 0.0f});
    gc->SetGameState(GameState::gameplay);
    RunFor(1.0);
    // Zero is the value before a first shot: a second of gameplay has passed, the enemy may aim,
    // and still nothing has been fired.
    EXPECT_EQ(enemy.enemyWeapon->lastShotTime, 0.0f) << "the weapon rests until the player's run starts";
    enemy.OnPlayerJump();
    std::vector<float> shots;
    const float startHealth = player.health();
    for (double until = engine.time().time() + 6.0; engine.time().time() < until;) {
        engine.RunFrame(kDt);
        // The first entry is taken after the first frame whether or not a shot was fired, so it
        // may be the starting zero. That is why the gaps below are checked from the third entry
        // on.
        if (shots.empty() || shots.back() != enemy.enemyWeapon->lastShotTime)
            shots.push_back(enemy.enemyWeapon->lastShotTime);
    }
    ASSERT_GE(shots.size(), 5u);
    for (size_t i = 2; i < shots.size(); ++i)
        EXPECT_NEAR(shots[i] - shots[i - 1], enemy.enemyWeapon->fireRate, kDt + 1e-4f);
    EXPECT_LT(player.health(), startHealth - 10.0f) << "its shots hit";

    // The wall stands midway between the two and reaches from the ground to 4 m, so it covers the
    // whole figure.
    Ground({-3.5f, 2.0f}, {0.4f, 4.0f}, "wall");
    // Half a second lets anything begun before the wall stood take effect, and the health read
    // afterwards is the level that must hold.
    RunFor(0.5);
    const float behindTheWall = player.health();
    RunFor(5.0);
    EXPECT_EQ(player.health(), behindTheWall) << "the wall takes every shot";
}

TEST_F(StickmanWeaponIKTest, AShotKnocksTheWeaponOutOfTheHandsAndTheEnemyStopsFiring) {
    StickmanEnemy& enemy = Enemy("Pistol", {0, 0});
    StickmanPlayer& player = StillPlayer({-7.0f, 0.0f});
    gc->SetGameState(GameState::gameplay);
    enemy.OnPlayerJump();
    EnemyWeapon& weapon = *enemy.enemyWeapon;
    // While the enemy settles, its grip joints have an infinite break force; 1.5 s later it must
    // be finite, or the shot further down could not tear the weapon loose.
    for (const WeaponJointConnection& c : weapon.spawnSettings.jointConnections) {
        ASSERT_TRUE(c.joint);
        EXPECT_TRUE(std::isinf(c.joint->breakForce)) << "unbreakable while it settles";
    }
    RunFor(1.5);
    for (const WeaponJointConnection& c : weapon.spawnSettings.jointConnections) {
        ASSERT_TRUE(c.joint) << "the grip holds while the arms swing onto the target";
        EXPECT_TRUE(std::isfinite(c.joint->breakForce));
    }
    RunFor(1.0);
    EXPECT_TRUE(weapon.spawnSettings.jointConnections[0].joint) << "aiming and firing do not break the grip";

    // The player's own gun, a metre from the weapon and pointing at it.
    eng::SceneObject& gunObject = engine.CreateObject("gun");
    // The gun is placed by the centre of mass, so its shot goes through the middle of the weapon.
    // Turned by -90 degrees, its barrel points straight down from a metre above.
    const eng::Vec2 at = weapon.rb->worldCenterOfMass();
    gunObject.transform().SetPosition(eng::Vec3{at + eng::Vec2{0.0f, 1.0f}, 0.0f});
    gunObject.transform().SetAngle(-90.0f);
    PlayerWeapon& gun = *gunObject.AddComponent<PlayerWeapon>();
    gun.shootPoint = &gunObject.transform();
    // With the weapons layer alone in the mask, the ray cannot be stopped by the enemy's arms or
    // body.
    gun.shootLayerMask = eng::LayerMask(1u << GameLayers::weapons);
    ASSERT_TRUE(gun.ShootInput());
    // The joint gives way in a physics step and not inside the shot, so up to three frames are
    // allowed for it.
    for (int i = 0; i < 3 && weapon.weaponState() != WeaponState::broken; ++i)
        Frames(1);
    EXPECT_EQ(weapon.weaponState(), WeaponState::broken);
    // Listeners are told of the break a frame later, so the enemy's reaction needs these frames
    // before it can be checked.
    Frames(2);
    EXPECT_FALSE(enemy.physicsAnimation->useWeaponIK) << "the arms stop aiming";
    EXPECT_FLOAT_EQ(weapon.rb->mass, 1.0f) << "the loose weapon drops";
    EXPECT_NE(engine.FindComponent<FloatingInGameNotification>(), nullptr) << "the broken-weapon icon";
    const float lastShot = weapon.lastShotTime;
    const float health = player.health();
    // Four seconds would hold several shots at the pistol's pace, so an unchanged time and health
    // show that the firing has really stopped.
    RunFor(4.0);
    EXPECT_EQ(weapon.lastShotTime, lastShot);
    EXPECT_EQ(player.health(), health);
}

} // namespace
} // namespace combat_testing
