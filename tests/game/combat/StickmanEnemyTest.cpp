// The enemy figure from its templates: it stands, takes damage by its own rules, staggers, screams,
// dies once, falls apart, fades and goes, and idles more often with the player near.

#include "tests/game/combat/CombatFixture.h"

#include "engine/animation/Animator.h"
#include "engine/physics/HingeJoint.h"
#include "game/combat/WorldHealthbar.h"
#include "game/stickman/StickmanAnimationController.h"

#include <cmath>

namespace combat_testing {
namespace {

// Puts enemies built from templates into an arena with a scripted controller and checks how they
// stand, lose health, react and die, and how their health bar follows. Damage goes in through the
// limb handlers, through a limb's own routing, through SetHealth or through a real crash. The
// results are read from the enemy's state, the controller's list of deaths, the joints left on the
// ragdoll and the animator of the twin figure. Contact, TwinAnimator and JointsLeft supply the
// made-up contact and the two readings the tests share.
class StickmanEnemyTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        gc = &Arena();
    }

    /// A contact whose damage measure is `measure` (5 × 2 m/s × impulse), touching at (1, 1).
    static eng::Collision Contact(float measure) {
        eng::Collision c;
        c.relativeVelocity = {2, 0};
        // With a relative speed of 2 m/s the factor is 5 × 2 = 10, so a measure of 100 needs an
        // impulse of 10.
        c.impulse = {measure / 10.0f, 0};
        c.contactCount = 1;
        c.contacts[0].point = {1, 1};
        c.contacts[0].normal = {0, 1};
        return c;
    }
    static const eng::Animator& TwinAnimator(const StickmanEnemy& enemy) {
        return *enemy.physicsAnimation->animationController->animator;
    }
    static int JointsLeft(const StickmanEnemy& enemy) {
        int n = 0;
        for (const auto& limb : Ragdoll(enemy).physicsLimbs)
            n += limb && limb->hj;
        return n;
    }

    ScriptedController* gc = nullptr;
};

TEST_F(StickmanEnemyTest, EveryArmedAndUnarmedEnemyStandsOnItsOwnUntilHit) {
    // The enemies stand 3 m apart so that they do not lean on or knock into each other during the
    // ten seconds.
    std::vector<StickmanEnemy*> enemies{&Enemy("Unarmed", {0, 0}), &Enemy("Pistol", {3, 0}), &Enemy("Rifle", {6, 0}),
                                        &Enemy("Shotgun", {9, 0})};
    RunFor(10.0);
    for (const StickmanEnemy* enemy : enemies) {
        SCOPED_TRACE(enemy->sceneObject().name());
        EXPECT_EQ(enemy->stickmanEnemyState, StickmanEnemyState::alive);
        EXPECT_GT(enemy->health(), enemy->maxHealth * 0.9f) << "standing costs nothing much";
        const eng::Transform& spine = Limb(Ragdoll(*enemy), "spine2").transform();
        EXPECT_NEAR(spine.angle(), 90.0f, 15.0f) << "upright";
        EXPECT_GT(spine.position().y, 0.35f);
        // The weapon reference must be set for the three armed kinds and empty for the unarmed
        // one.
        EXPECT_EQ(enemy->enemyWeapon.IsAlive(), enemy->weaponType != StickmanEnemyWeaponType::None);
    }
    EXPECT_FALSE(enemies[0]->physicsAnimation->animationController->animator->GetCurrentStateInfo(0).IsName(""));
}

TEST_F(StickmanEnemyTest, AFigureLaunchedIntoAnUnarmedEnemyKillsItByTheImpact) {
    StickmanPlayer& player = Player({-3.0f, 0.0f});
    StickmanEnemy& enemy = Enemy("Unarmed", {2.0f, 0.0f});
    // Both figures get time to settle before the jump, so the impact is what kills the enemy and
    // not a fall at the start.
    RunFor(1.5);
    player.abilityProtectionPercent = 1.0f;
    player.physicsAnimationController->RunJump(JumpEventParams{eng::Vec2{1.0f, 0.25f}.Normalized(), 1.0f});
    // Ends at the death or after three seconds of game time, whichever comes first, so a miss
    // fails the check below instead of hanging.
    for (double until = engine.time().time() + 3.0; enemy.stickmanEnemyState == StickmanEnemyState::alive &&
                                                    engine.time().time() < until;)
        engine.RunFrame(kDt);
    EXPECT_EQ(enemy.stickmanEnemyState, StickmanEnemyState::dead);
    // Comparing the whole list checks two things at once: the right enemy was reported, and it was
    // reported once.
    EXPECT_EQ(gc->deaths, std::vector<StickmanEnemy*>{&enemy});
    EXPECT_EQ(player.playerState, StickmanPlayerState::alive) << "the crash hurts the enemy far more";
}

TEST_F(StickmanEnemyTest, EachKindOfDamageCostsHealthByItsOwnRule) {
    StickmanEnemy& enemy = Enemy("Unarmed", {0, 0});
    enemy.maxHealth = 10000.0f; // none of these kills it
    enemy.SetHealth(10000.0f);
    StickmanPhysicsLimb& limb = Limb(Ragdoll(enemy), "spine1");
    BulletDamageArgs bullet;
    bullet.damage = 200.0f;
    OtherDamageArgs saw;
    saw.argValue = CircularSawCollisionArgs{Contact(0.0f), 0.4f};
    OtherDamageArgs explosion;
    explosion.argValue = ExplosionDamageArgs{5.0f, 1.0f, 2.0f};
    OtherDamageArgs nothing;
    // The costs show the factors: a bullet costs 2.5 times its damage (200 gives 500), a plain
    // contact 1.5 times its measure (100 gives 150), and a saw or an explosion 500 per unit (0.4
    // gives 200, 2 gives 1000). A contact below its threshold and a payload of no known type cost
    // nothing.
    struct Case {
        const char* what;
        std::function<void()> hit;
        float cost; // health
    } cases[] = {
        {"a bullet of 200", [&] { enemy.OnLimbBulletDamage(bullet, limb); }, 500.0f},
        {"a contact of measure 100", [&] { enemy.OnLimbCollisionDamage({Contact(100.0f), {}, {}}, limb); }, 150.0f},
        {"a strong contact's own share",
         [&] { enemy.OnLimbCollision(Contact(100.0f), limb, LimbCollisionDamage{20, 400, 100, 0.2f}); }, 100.0f},
        {"a contact below the flash threshold",
         [&] { enemy.OnLimbCollision(Contact(10.0f), limb, LimbCollisionDamage{20, 400, 10, -1.0f}); }, 0.0f},
        {"a saw's step of 0.4", [&] { enemy.OnLimbOtherDamage(saw, limb); }, 200.0f},
        {"an explosion of 2", [&] { enemy.OnLimbOtherDamage(explosion, limb); }, 1000.0f},
        {"an unknown payload", [&] { enemy.OnLimbOtherDamage(nothing, limb); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Health is not refilled between cases, so each cost is taken as a difference. Together
        // they come to 1950 of the 10000, so the enemy stays alive to the end.
        const float before = enemy.health();
        c.hit();
        EXPECT_NEAR(before - enemy.health(), c.cost, 1e-3f);
    }
}

TEST_F(StickmanEnemyTest, ABulletThroughTheRealRoutingCostsTwoAndAHalfTimesItsDamage) {
    StickmanEnemy& enemy = Enemy("Unarmed", {0, 0});
    enemy.maxHealth = 1000.0f;
    enemy.SetHealth(1000.0f);
    BulletDamageArgs bullet;
    bullet.damage = 200.0f;
    // The hit enters at the limb and has to find its way to the enemy, unlike the direct handler
    // calls in the test of the separate rules. The head costs the same 500 as spine1 does there.
    Limb(Ragdoll(enemy), "head").GetBulletDamage(bullet);
    EXPECT_FLOAT_EQ(enemy.health(), 500.0f);
}

TEST_F(StickmanEnemyTest, AtZeroHealthItDiesOnceFadesOutAndIsGoneAfterTheFade) {
    StickmanEnemy& enemy = Enemy("Unarmed", {0, 0});
    // With no chance of falling apart, the ragdoll stays whole and the checks on its limbs do not
    // depend on luck.
    enemy.chanceToSplitLimbs = 0.0f;
    RunFor(1.0);
    // This reference empties itself when the object is destroyed, which is how the loop below sees
    // the end. The plain reference to the enemy must not be used after that.
    const eng::Ref<eng::SceneObject> figure(&enemy.sceneObject());
    const double diedAt = engine.time().time();
    enemy.SetHealth(0.0f);
    EXPECT_EQ(enemy.stickmanEnemyState, StickmanEnemyState::dead) << "zero counts as death";
    // A second drop below zero and then a bullet give the death two chances to be reported again;
    // the list of deaths must still hold one entry.
    enemy.SetHealth(-50.0f);
    BulletDamageArgs bullet;
    bullet.damage = 200.0f;
    enemy.OnLimbBulletDamage(bullet, Limb(Ragdoll(enemy), "spine1"));
    EXPECT_LT(enemy.health(), -50.0f) << "the dead still take damage";
    EXPECT_EQ(gc->deaths, std::vector<StickmanEnemy*>{&enemy}) << "the controller is told once";
    EXPECT_FALSE(enemy.healthbar->aboveSpriteRenderer->enabled());
    EXPECT_FALSE(Ragdoll(enemy).doSystem) << "the dead no longer hold themselves up";
    for (const auto& limb : Ragdoll(enemy).physicsLimbs) EXPECT_TRUE(limb->hasDestroyColorAnimation());
    EXPECT_NEAR(enemy.destroyDelay(), 6.05f, 1e-6f);

    while (figure && engine.time().time() < diedAt + 10.0)
        engine.RunFrame(kDt);
    EXPECT_FALSE(figure) << "destroyed";
    // The clock moves in whole frames, so the object may go up to two frames away from the exact
    // delay.
    EXPECT_NEAR(engine.time().time() - diedAt, 6.05, 2 * kDt);
}

TEST_F(StickmanEnemyTest, ADyingEnemyFallsApartKeepingItsShareOfJoints) {
    // The chance decides first whether the figure falls apart at all, and the share then decides
    // how much stays joined. The first case falls apart but keeps everything, the second keeps
    // nothing, and in the third the share of zero has no effect because the chance is zero.
    struct Case {
        float chance;
        float keptShare;
        int jointsLeft; // of 13 (the root limb has none)
    } cases[] = {{1.0f, 1.0f, 13}, {1.0f, 0.0f, 0}, {0.0f, 0.0f, 13}};
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chance << " " << c.keptShare);
        // The position moves on before each use, giving 3, 6 and 9, and the last enemy stands at
        // 12, clear of the remains of the others.
        StickmanEnemy& enemy = Enemy("Unarmed", {x += 3.0f, 0});
        // Checked before the death, so that a joint missing from the start is not taken for one
        // lost by dying.
        EXPECT_EQ(JointsLeft(enemy), 13);
        enemy.chanceToSplitLimbs = c.chance;
        enemy.splitLimbsPercent = c.keptShare;
        enemy.SetHealth(0.0f);
        EXPECT_EQ(JointsLeft(enemy), c.jointsLeft);
    }
    // With the defaults a figure that falls apart keeps ten limbs in their place: at most four come loose.
    StickmanEnemy& enemy = Enemy("Unarmed", {x + 3.0f, 0});
    enemy.chanceToSplitLimbs = 1.0f;
    enemy.SetHealth(0.0f);
    // Four loose limbs out of fourteen leave 13 - 4 = 9 joints. If the root, which has no joint,
    // is among the four, ten are left.
    EXPECT_GE(JointsLeft(enemy), 9);
    EXPECT_LT(JointsLeft(enemy), 13);
}

TEST_F(StickmanEnemyTest, AnUnarmedEnemyAtHalfHealthStaggersAtEveryFurtherBlowAndAnArmedOneDoesNot) {
    StickmanEnemy& unarmed = Enemy("Unarmed", {0, 0});
    StickmanEnemy& armed = Enemy("Pistol", {4, 0});
    RunFor(1.0);
    // Staggering is read from the twin's animation state on layer 0, since that is where the blow
    // shows.
    auto staggering = [](const StickmanEnemy& enemy) {
        return TwinAnimator(enemy).GetCurrentStateInfo(0).IsName("enemy_shock_0");
    };
    for (StickmanEnemy* enemy : {&unarmed, &armed}) {
        // The step to 0.6 shows that a loss of health above the half does not stagger; the step to
        // exactly 0.5 shows that the half itself already counts.
        enemy->SetHealth(enemy->maxHealth * 0.6f);
        RunFor(0.2);
        EXPECT_FALSE(staggering(*enemy));
        enemy->SetHealth(enemy->maxHealth * 0.5f);
    }
    RunFor(0.2); // through the cross-fade
    EXPECT_TRUE(staggering(unarmed));
    EXPECT_FALSE(staggering(armed));
    // The stagger has to be well under way first: it has played for about 0.7 s by now, so one
    // begun again and read 0.2 s later must show a smaller time.
    RunFor(0.5);
    const double into = TwinAnimator(unarmed).GetCurrentStateInfo(0).normalizedTime;
    // One point is enough, because below half health the blow counts and not its size.
    unarmed.SetHealth(unarmed.health() - 1.0f);
    RunFor(0.2);
    EXPECT_TRUE(staggering(unarmed));
    EXPECT_LT(TwinAnimator(unarmed).GetCurrentStateInfo(0).normalizedTime, into) << "started again";
}

TEST_F(StickmanEnemyTest, ScreamsComeAtLeastTheirDelayApartHoweverOftenItIsHurt) {
    StickmanEnemy& enemy = Enemy("Unarmed", {0, 0});
    // Three hundred bullets at 2.5 each cost 750 of a million, so the enemy neither dies nor comes
    // near half health, where the stagger would begin.
    enemy.maxHealth = 1e6f;
    enemy.SetHealth(1e6f);
    BulletDamageArgs bullet;
    bullet.damage = 1.0f;
    std::vector<float> screams;
    for (int i = 0; i < 300; ++i) {
        enemy.OnLimbBulletDamage(bullet, Limb(Ragdoll(enemy), "spine1"));
        // A new entry is made when the time of the last scream changes, so the list holds one time
        // per scream however many bullets fall in between.
        if (screams.empty() || screams.back() != enemy.lastScreamTime) screams.push_back(enemy.lastScreamTime);
        engine.RunFrame(kDt);
    }
    // Four entries give at least three gaps to compare; with fewer the loop below would show
    // little or nothing.
    ASSERT_GE(screams.size(), 4u);
    for (size_t i = 1; i < screams.size(); ++i) EXPECT_GT(screams[i] - screams[i - 1], enemy.screamDelay);
}

TEST_F(StickmanEnemyTest, IdlesComeTwiceAsOftenWithThePlayerNear) {
    Player({-12.0f, 0.0f});
    // With the player at -12, this one is 27 m away and the other 5 m, on either side of the 7.5 m
    // limit.
    StickmanEnemy& far = Enemy("Unarmed", {15, 0});
    StickmanEnemy& near = Enemy("Unarmed", {-7, 0});
    for (StickmanEnemy* enemy : {&far, &near}) {
        // A certain chance and a single animation to choose from take the luck out, so the count
        // depends on the interval alone.
        enemy->randomAnimationChance = 1.0f;
        enemy->randomAnimationsNames = {"enemy_idle_1"};
    }
    // An idle starts when its state is entered or begins again from its start.
    auto idles = [this](std::vector<StickmanEnemy*> enemies, double seconds) {
        std::vector<int> starts(enemies.size(), 0);
        std::vector<double> last(enemies.size(), -1.0);
        const double until = engine.time().time() + seconds;
        while (engine.time().time() < until) {
            engine.RunFrame(kDt);
            for (size_t i = 0; i < enemies.size(); ++i) {
                const eng::AnimatorStateInfo state = TwinAnimator(*enemies[i]).GetCurrentStateInfo(0);
                const double t = state.IsName("enemy_idle_1") ? state.normalizedTime : -1.0;
                // A value of -1 means the state is not playing. A start is a change from -1 to a
                // real time, or a time smaller than the last one: going from 0.9 to 0.02 counts,
                // going from 0.02 to 0.05 does not.
                starts[i] += t >= 0.0 && (last[i] < 0.0 || t < last[i]);
                last[i] = t;
            }
        }
        return starts;
    };
    // In 20 s an idle every 5 s gives 4 and one every 2.5 s gives 8; the extra 0.2 s lets the one
    // due at 20 s begin before the count ends.
    const std::vector<int> counts = idles({&far, &near}, 20.2);
    EXPECT_EQ(counts[0], 4) << "every 5 s";
    EXPECT_EQ(counts[1], 8) << "every 2.5 s within 7.5 m of the player";
}

TEST_F(StickmanEnemyTest, TheHealthBarGlidesToItsValueAndStopsCloseToItOrJumpsWhenTold) {
    eng::SceneObject& o = engine.CreateObjectUnderConstruction("bar");
    // The scale is set before construction finishes, and its width of 0.8 is what the bar later
    // takes as full: a value of 0.25 is drawn 0.2 wide.
    o.transform().SetLocalScale({0.8f, 0.08f, 1.0f});
    WorldHealthbar& bar = *o.AddComponent<WorldHealthbar>();
    engine.FinishConstruction(o);
    bar.SetValue(0.25f);
    Frames(1);
    EXPECT_GT(bar.value, 0.25f) << "not at once";
    RunFor(3.0);
    EXPECT_FALSE(bar.calculate);
    // The glide stops once it is within this distance of the goal, so the value need not reach
    // 0.25 exactly.
    EXPECT_NEAR(bar.value, 0.25f, bar.percistence);
    EXPECT_NEAR(bar.transform().localScale().x, bar.value * 0.8f, 1e-5f);
    bar.SetValueHard(0.8f);
    // No frame has run since the call, so both the value and the scale, 0.8 × 0.8 = 0.64, must
    // have been set inside it.
    EXPECT_FLOAT_EQ(bar.value, 0.8f);
    EXPECT_FLOAT_EQ(bar.transform().localScale().x, 0.8f * 0.8f);
    EXPECT_FALSE(bar.calculate);
}

TEST_F(StickmanEnemyTest, AnEnemysBarFloatsCentredOverItsHeadAndFallsWithItsHealth) {
    StickmanEnemy& enemy = Enemy("Unarmed", {0, 0});
    WorldHealthbar& bar = *enemy.healthbar;
    enemy.SetHealth(enemy.maxHealth * 0.75f);
    RunFor(2.0);
    EXPECT_NEAR(bar.value, 0.75f, 0.02f);
    const eng::Vec3 head = Limb(Ragdoll(enemy), "head").transform().position();
    // The bar's position is its left end, so half of the full width is added to find the centre.
    // The full width is used even at three quarters of the health: the frame stays centred while
    // the bar shrinks towards its left end.
    EXPECT_NEAR(bar.transform().position().x + bar.startLocalScale.x / 2, head.x + bar.followOffset.x, 0.05f);
    EXPECT_GT(bar.transform().position().y, head.y);
}

} // namespace
} // namespace combat_testing
