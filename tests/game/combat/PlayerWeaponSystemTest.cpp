// The player's weapon mode in a real Killer level, frame by frame, through the display's own buttons:
// the bullet time, the twin standing in for the drifting ragdoll, the gun turned in real time, the end
// by itself, the motion handed back, the cooldown, and the refusal while the hands hold on.

#include "app/HeadlessRun.h"
#include "game/combat/PlayerWeaponSystem.h"
#include "game/core/KillerGC.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"
#include "tests/game/combat/CombatFixture.h"

#include "engine/render/SpriteRenderer.h"

namespace combat_testing {
namespace {

// Drives the player's slow-motion gun mode through presses on screen elements in a loaded level
// and checks how it starts, steers and ends. SetUp loads the scene, allows the weapon and takes
// the figure through a run and a jump, so the tests begin in gameplay with the ragdoll in flight.
// Press and Release turn an element's name into pointer events, and RunReal steps whole frames by
// the real clock, because the mode slows scaled time. The tests then compare the weapon's fields,
// which figure is drawn, and the velocity of the ragdoll's spine1.
class PlayerWeaponSystemTest : public CombatTest {
protected:
    /// The fixture level with the weapon allowed; the player has taken off along the run-up.
    void SetUp() override {
        CombatTest::SetUp();
        ASSERT_TRUE(engine.LoadSceneNow(FLIPFALL_TEST_FIXTURES "/scenes/Killer_7.json"));
        gc = engine.FindComponent<KillerGC>();
        gc->canUseWeapon = true;
        player = gc->stickmanPlayer();
        weapon = player->playerWeaponSystem.Get();
        ASSERT_NE(weapon, nullptr);
        display = CanvasManager::instance->inGameCanvasController.Get();
        buttons = ScriptPlayerFor(engine);
        Frames(10);
        // The run has to come before the jump, with real time in between for each input to play
        // out; the state check at the end of SetUp stops a test whose take-off did not reach
        // gameplay.
        player->OnRunStartInput(RunStartEventParams{1.0f});
        RunReal(0.5);
        player->OnRunJumpInput(JumpEventParams{eng::Vec2{1.0f, 1.0f}.Normalized(), 1.0f});
        RunReal(0.3);
        ASSERT_EQ(gc->GetGameState(), GameState::gameplay);
    }
    /// Whole frames for `seconds` of real time.
    void RunReal(double seconds) {
        const double until = engine.time().realtime() + seconds;
        // The small margin keeps rounding in the summed clock from adding one more frame when the
        // end falls exactly on a frame boundary.
        while (engine.time().realtime() < until - 1e-9)
            engine.RunFrame(kDt);
    }
    /// A finger on the element named `name`, and off again unless it is held.
    void Press(const std::string& name, bool hold = false) {
        const std::optional<eng::Vec2> at = buttons.findElement(name);
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and its later checks fail as well.
        ASSERT_TRUE(at) << name << " is not on the screen";
        buttons.pointerDown(*at);
        engine.RunFrame(kDt);
        if (!hold) {
            buttons.pointerUp(*at);
            engine.RunFrame(kDt);
        }
    }
    void Release(const std::string& name) {
        // The element must still be on the screen, because the position found is used without a
        // check.
        buttons.pointerUp(*buttons.findElement(name));
        engine.RunFrame(kDt);
    }
    eng::Vec2 RagdollVelocity() const { return Limb(Ragdoll(*player), "spine1").rb->velocity(); }
    bool Shown(const eng::SceneObject& root) const {
        // The first sprite found under the root speaks for the whole figure, and a figure without
        // a sprite counts as not shown.
        const eng::SpriteRenderer* sprite = root.GetComponentInChildren<eng::SpriteRenderer>();
        return sprite && sprite->enabled();
    }

    KillerGC* gc = nullptr;
    StickmanPlayer* player = nullptr;
    PlayerWeaponSystem* weapon = nullptr;
    InGameCanvasController* display = nullptr;
    InputScript::Player buttons;
};

TEST_F(PlayerWeaponSystemTest, TheModeSlowsTimeShowsTheTwinInTheRagdollsPlaceAndTurnsTheGunInRealTime) {
    EXPECT_TRUE(weapon->playerPhysicsModelWeapon->sceneObject().activeSelf()) << "the gun on the flying figure";
    Press("WeaponButton");
    ASSERT_TRUE(weapon->isActivatedWeapon);
    EXPECT_EQ(weapon->uses, 1);
    // Press has already run two frames, so this reading can lie up to two frames after the real
    // start; the check of the six seconds allows 2.5 frames for it.
    const double enteredAt = engine.time().realtime();
    RunReal(0.55); // through the transition
    EXPECT_NEAR(engine.time().timeScale(), 0.05f, 1e-4f);

    const StickmanAnimationController& twin = *player->physicsAnimationController->animationController;
    EXPECT_TRUE(Shown(twin.sceneObject()));
    EXPECT_FALSE(Shown(Ragdoll(*player).sceneObject()));
    EXPECT_TRUE(weapon->playerWeapon->sceneObject().activeInHierarchy()) << "the gun in the twin's hands";
    // Comparing over thirty frames shows that the twin keeps following the drifting ragdoll, not
    // merely that it was put in the right place once.
    for (int i = 0; i < 30; ++i) {
        engine.RunFrame(kDt);
        for (const char* limb : {"spine0", "spine2", "head"}) {
            const eng::Vec2 drawn = StickmanSkeletonUtils::GetSkeletonLimb(twin.GetSkeletonLimbs(), limb)->GetLimbTransform()->position().xy();
            EXPECT_LT((drawn - Limb(Ragdoll(*player), limb).transform().position().xy()).Length(), 0.3f) << limb;
        }
    }

    Press("WeaponRotateRightButton", true);
    // Read after the frame that Press runs, so the turn made during that frame is in neither the
    // angle nor the time measured.
    const float angleBefore = weapon->currentRotationAngle;
    const double heldAt = engine.time().realtime();
    RunReal(1.0);
    const double held = engine.time().realtime() - heldAt;
    Release("WeaponRotateRightButton");
    const float turned = weapon->currentRotationAngle - angleBefore;
    // Release runs one more frame before the angle is read, so the tolerance is two frames of
    // turning.
    EXPECT_NEAR(turned, -490.0f * float(held), 490.0f * kDt * 2.0f) << "clockwise at 490 degrees a real second";
    // The difference is taken around the circle, since a second at 490 degrees passes a full turn
    // and the two angles may differ by 360.
    EXPECT_NEAR(eng::DeltaAngle(weapon->armsIKHolder->angle(), weapon->currentRotationAngle), 0.0f, 1e-3f);

    // It ends by itself six real seconds after it began and hands back part of the motion.
    eng::Vec2 before;
    while (weapon->isActivatedWeapon && engine.time().realtime() < enteredAt + 10.0) {
        // Sampled before each frame, so after the loop it holds the velocity from just before the
        // frame that ended the mode. The ten-second bound stops the loop if the mode never ends.
        before = RagdollVelocity();
        engine.RunFrame(kDt);
    }
    EXPECT_FALSE(weapon->isActivatedWeapon);
    EXPECT_NEAR(engine.time().realtime() - enteredAt, 6.0, 2.5 * kDt);
    const float kept = weapon->KeptMotionShare();
    // Six real seconds at a scale of 0.05 are about 0.3 scaled seconds, which would keep 0.75 × (1
    // - 0.3 / 8), about 0.72; the transition at a higher scale uses up a little more, hence the
    // range.
    EXPECT_GT(kept, 0.6f);
    EXPECT_LT(kept, 0.75f);
    EXPECT_NEAR(RagdollVelocity().x, before.x * kept, 0.05f);
    EXPECT_NEAR(RagdollVelocity().y, before.y * kept, 0.05f);
    EXPECT_TRUE(Shown(Ragdoll(*player).sceneObject()));
    EXPECT_FALSE(Shown(twin.sceneObject()));

    // The display's cooldown: a press right away does nothing.
    Press("WeaponButton");
    EXPECT_FALSE(weapon->isActivatedWeapon);
    EXPECT_EQ(weapon->uses, 1);
}

TEST_F(PlayerWeaponSystemTest, LeavingAtOnceKeepsThreeQuartersOfTheMotionAndTheExitButtonLeaves) {
    Press("WeaponButton");
    ASSERT_TRUE(weapon->isActivatedWeapon);
    // No frame runs between this reading and the exit, so neither gravity nor drag can blur the
    // three quarters.
    const eng::Vec2 before = RagdollVelocity();
    display->DeactivatePlayerWeapon(); // what the exit button does, between two frames
    EXPECT_FALSE(weapon->isActivatedWeapon);
    EXPECT_NEAR(RagdollVelocity().x, before.x * 0.75f, 0.02f);
    EXPECT_NEAR(RagdollVelocity().y, before.y * 0.75f, 0.02f);
    RunReal(1.2);
    EXPECT_NEAR(engine.time().timeScale(), 1.0f, 1e-4f) << "the slow motion ends with the mode";
    EXPECT_TRUE(player->physicsAnimationController->usePhysicsAnimation) << "the joints chase the twin again";

    RunReal(2.0);
    EXPECT_TRUE(display->afterStartGroup->activeInHierarchy()) << "the play controls are back";
    // Moving the last use into the past stands in for waiting out the cooldown.
    display->lastPlayerWeaponUseTime = -100.0f; // past the cooldown
    Press("WeaponButton");
    ASSERT_TRUE(weapon->isActivatedWeapon);
    Press("ExitWeaponButton");
    EXPECT_FALSE(weapon->isActivatedWeapon);
    // Entering adds to the count and leaving does not: one entry at the start and one after the
    // cooldown.
    EXPECT_EQ(weapon->uses, 2);
}

TEST_F(PlayerWeaponSystemTest, TheMotionKeptFadesOverEightScaledSeconds) {
    // The share falls in a straight line from 0.75: after 4 of the 8 seconds half of it is left,
    // 0.375. Past 8 seconds it stays at zero, and a start that lies in the future, the case of -1,
    // gives no more than 0.75.
    struct Case {
        float usedFor; // s of scaled time in the mode
        float kept;
    } cases[] = {{0.0f, 0.75f}, {4.0f, 0.375f}, {8.0f, 0.0f}, {12.0f, 0.0f}, {-1.0f, 0.75f}};
    const float now = float(engine.time().time());
    for (const Case& c : cases) {
        // The start is moved instead of the clock: no frame runs here, so the time in the mode is
        // exactly the case's value.
        weapon->slowmotionStartTime = now - c.usedFor;
        EXPECT_FLOAT_EQ(weapon->KeptMotionShare(), c.kept) << c.usedFor;
    }
}

TEST_F(PlayerWeaponSystemTest, TheButtonDoesNothingWhileTheHandsHoldOn) {
    eng::SceneObject& bar = engine.CreateObject("bar");
    bar.SetLayer(GameLayers::grabbable);
    // The bar sits right on the first grabbing limb's grab point, so the hand takes hold within
    // the two frames run below.
    bar.transform().SetPosition(Ragdoll(*player).grabLimbs[0].grabPoint->position());
    bar.AddComponent<eng::CircleCollider>()->radius = 0.05f;
    Frames(2);
    // Without a real grip the refusal below would prove nothing, so the test stops here if the
    // hand missed.
    ASSERT_TRUE(Ragdoll(*player).isGrabbing());
    Press("WeaponButton");
    EXPECT_FALSE(weapon->isActivatedWeapon);
    EXPECT_EQ(weapon->uses, 0);
}

TEST_F(PlayerWeaponSystemTest, ALevelWithoutTheWeaponShowsItsLockedNotice) {
    // SetUp allowed the weapon, so the flag is taken back here, after the level has loaded; the
    // press must go by its present value.
    gc->canUseWeapon = false;
    Press("WeaponButton");
    EXPECT_FALSE(weapon->isActivatedWeapon);
    EXPECT_TRUE(display->weaponLockedShowing());
    EXPECT_EQ(display->weaponLockedNotification->text, "<size=20>Unlocks at</size>\nLevel 16");
}

} // namespace
} // namespace combat_testing
