// Hazards against real enemy figures: a shot barrel that sets off its neighbour and kills an enemy in
// reach, and a saw that cuts a figure step by step.

#include "tests/game/combat/CombatFixture.h"

#include "game/combat/PlayerWeapon.h"
#include "game/level/CircularSaw.h"
#include "game/level/ExplosiveBarrel.h"

namespace combat_testing {
namespace {

class HazardFightTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        gc = &Arena();
    }
    ScriptedController* gc = nullptr;
};

TEST_F(HazardFightTest, ABarrelShotNextToAnotherSetsOffBothAndKillsAnEnemyInReach) {
    ExplosiveBarrel& shot = *Spawn("Level/ExplosiveBarrel", {-2.0f, 0.43f}).GetComponent<ExplosiveBarrel>();
    ExplosiveBarrel& next = *Spawn("Level/ExplosiveBarrel", {0.0f, 0.43f}).GetComponent<ExplosiveBarrel>();
    StickmanEnemy& near = Enemy("Unarmed", {2.5f, 0.0f}); // out of the first barrel's reach, in the second's
    StickmanEnemy& far = Enemy("Unarmed", {9.0f, 0.0f});
    RunFor(1.5);

    eng::SceneObject& gunObject = engine.CreateObject("gun");
    gunObject.transform().SetPosition({-6.0f, 0.43f, 0.0f});
    PlayerWeapon& gun = *gunObject.AddComponent<PlayerWeapon>();
    gun.shootPoint = &gunObject.transform();
    gun.shootLayerMask = eng::LayerMask(1u << GameLayers::hazards);
    ASSERT_TRUE(gun.ShootInput());
    EXPECT_TRUE(shot.detonated);
    EXPECT_TRUE(next.detonated) << "the chain";
    Frames(2);
    EXPECT_EQ(near.stickmanEnemyState, StickmanEnemyState::dead);
    EXPECT_EQ(far.stickmanEnemyState, StickmanEnemyState::alive);
    EXPECT_EQ(gc->deaths, std::vector<StickmanEnemy*>{&near});
}

TEST_F(HazardFightTest, ASawCutsAFigureStepByStepWhileItTouches) {
    CircularSaw& saw = *Spawn("Level/CircularSaw", {0.0f, 0.7f}).GetComponent<CircularSaw>();
    saw.damage = 0.5f; // health 250 a second on each limb touching it
    StickmanEnemy& enemy = Enemy("Unarmed", {0.1f, 1.34f}); // its feet on the blade
    std::vector<float> health;
    for (double until = engine.time().time() + 6.0;
         enemy.stickmanEnemyState == StickmanEnemyState::alive && engine.time().time() < until;) {
        engine.RunFrame(kDt);
        health.push_back(enemy.health());
    }
    EXPECT_EQ(enemy.stickmanEnemyState, StickmanEnemyState::dead) << "cut down";
    int cuts = 0; // frames in which it lost health
    for (size_t i = 1; i < health.size(); ++i) cuts += health[i] < health[i - 1];
    EXPECT_GE(cuts, 4) << "over several steps, not at one blow";
}

} // namespace
} // namespace combat_testing
