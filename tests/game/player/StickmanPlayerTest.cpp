/*
 * Tests the player as the link between input, the animated twin, the ragdoll, the camera and the
 * game controller. The fixture builds those parts by hand and wires them together; tests then hand
 * the player contacts, hits, jumps or game events and read its health, the limbs, the camera
 * target and the report. Game events, the stored preferences and the global random generator are
 * shared by the whole process, so setup and teardown reset what the tests depend on. The last test
 * builds the player from scene data instead and takes it from running to the jump.
 */
#include "game/player/StickmanPlayer.h"

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/effects/EffectsManager.h"
#include "game/effects/PooledParticle.h"
#include "game/player/CameraFollow.h"
#include "game/player/SlowmotionManager.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/StickmanAnimationCallbacks.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

/// A controller that counts the deaths it is told of.
class DeathCountingGC : public GameControllerBase {
    FLIPFALL_COMPONENT(DeathCountingGC, GameControllerBase)
public:
    int deaths = 0;
    // Replaces the base class's handling and does not call it, so a death in these tests does no
    // more in the controller than add 1 here.
    void OnPlayerDeath() override { ++deaths; }
};
FLIPFALL_REGISTER_COMPONENT(DeathCountingGC);

namespace {

constexpr float kDt = 1.0f / 60.0f; // s per frame

/// A level in gameplay: a counting controller, a camera with its follow, and the player's figure from
/// its template with a StickmanPlayer on its own object, made the way a scene makes it.
class StickmanPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        // A fixed seed makes the random choices the same on each run.
        eng::Random::Global().Seed(11);
        // Handlers are registered statically, not per engine, so those left by an earlier test
        // would otherwise still be called.
        GameEvents::UnregisterAllEvents();
        GameLayers::Register();
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        gc = engine.CreateObject("controller").AddComponent<DeathCountingGC>();
        // The object is made under construction so that the camera reference can be set before
        // FinishConstruction; the player below is made the same way.
        eng::SceneObject& camObject = engine.CreateObjectUnderConstruction("Camera");
        camObject.transform().SetPosition({0, 0, -10});
        follow = camObject.AddComponent<CameraFollow>();
        follow->cam = camObject.AddComponent<eng::Camera>();
        engine.FinishConstruction(camObject);
        // Comes after the camera, because the player is handed the camera's follow component.
        MakePlayer();
        engine.RunFrame(kDt);
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }

    // Called again by the death test to replace a figure that was destroyed, so it must set each
    // of the fixture's pointers to the figure and player anew.
    void MakePlayer() {
        eng::SceneObject* source = eng::Resources::Load("Stickman/PlayerStickman");
        // A failed ASSERT leaves just this method, not the test that called it.
        ASSERT_NE(source, nullptr);
        figure = engine.Instantiate(*source, eng::Vec3{0, 0, 0}, eng::Rotation{});
        driver = figure->GetComponent<StickmanPhysicsAnimation>();
        ragdoll = driver->physicsController.Get();
        ragdoll->collisionDamageParameters.minCollisionDamageThreshold = 1000.0f; // 1 health unit
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("player");
        player = o.AddComponent<StickmanPlayer>();
        player->physicsAnimationController = driver;
        player->playerCamera = follow;
        player->maxHealth = 100.0f;
        engine.FinishConstruction(o);
        // The animation callbacks sit on the twin's object inside the figure and need a pointer
        // back to the player, which exists only from here on.
        driver->animationController->sceneObject()
            .GetComponent<StickmanAnimationCallbacks>()
            ->stickmanPlayer = player;
    }

    /// Past the scream and impact delays, in gameplay, at full health, abilities at 1.
    void Ready() {
        // Does nothing when the time is already past one second, so calling Ready again in a loop
        // costs no frames.
        while (engine.time().time() < 1.0)
            engine.RunFrame(kDt);
        gc->SetGameState(GameState::gameplay);
        player->abilityProtectionPercent = 1.0f;
        player->SetHealth(100.0f);
        // A time far in the past means that the next hit is not silenced by the delay since the
        // last scream or thud.
        player->lastScreamTime = player->lastImpactSoundTime = -100.0f;
    }
    /// A contact whose damage measure is `measure` (5 × 2 m/s × impulse).
    static CollisionDamageArgs Contact(float measure) {
        CollisionDamageArgs args;
        args.collision.relativeVelocity = {2, 0};
        // Chosen so that the product comes back to the argument: for 1000 the impulse is 100, and
        // 5 * 2 * 100 = 1000.
        args.collision.impulse = {measure / 10.0f, 0};
        args.collision.contactCount = 1;
        args.collision.contacts[0].point = {1, 1};
        args.collision.contacts[0].normal = {0, 1};
        return args;
    }
    StickmanPhysicsLimb& Limb(std::string_view name) const {
        // There is no check for null, so the name must be one that the skeleton has.
        return *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, name);
    }
    int JointsLeft() const {
        int n = 0;
        // Skips empty entries and counts the limbs whose joint still exists.
        for (const auto& limb : ragdoll->physicsLimbs)
            n += limb && limb->hj;
        return n;
    }
    /// An abilities screen (inactive, as before the run) whose stored multipliers are `values`.
    void Abilities(const std::vector<std::pair<std::string, float>>& values) {
        eng::SceneObject& o = engine.CreateObject("AbilitiesCanvas");
        // Switched off before the component is added, so the screen is inactive from the start.
        o.SetActive(false);
        auto* canvas = o.AddComponent<AbilitiesCanvas>();
        for (const auto& [name, value] : values) {
            AbilityProperty prop;
            prop.name = name;
            canvas->props.push_back(prop);
            // The value is stored under the name with "_value" added, so "jump_force" is read from
            // "jump_force_value".
            prefs.SetFloat(name + "_value", value);
        }
    }
    // True only for a scream in the current frame, since the stamp must equal the present time.
    // Running a frame between the hit and this check would make it false.
    bool Screamed() const { return player->lastScreamTime == float(engine.time().time()); }
    bool Thudded() const { return player->lastImpactSoundTime == float(engine.time().time()); }

    // Comes before the engine so that it is destroyed after it.
    eng::Prefs prefs;
    eng::Engine engine;
    DeathCountingGC* gc = nullptr;
    CameraFollow* follow = nullptr;
    eng::SceneObject* figure = nullptr;
    StickmanPhysicsAnimation* driver = nullptr;
    StickmanPhysicsController* ragdoll = nullptr;
    StickmanPlayer* player = nullptr;
};

TEST_F(StickmanPlayerTest, CreationHidesTheRagdollAndStartFollowsTheTwin) {
    EXPECT_FALSE(ragdoll->isGraphicsShown);
    // The hidden ragdoll's bodies must not move by physics while the twin carries the animation.
    EXPECT_TRUE(Limb("spine0").rb->isKinematic);
    EXPECT_EQ(player->health(), 100.0f);
    EXPECT_EQ(follow->target(), player->GetTwinLimb("spine0"));
    // The twin and the ragdoll have limbs of the same names but are separate objects, so the check
    // above does tell which one the camera follows.
    EXPECT_NE(player->GetTwinLimb("spine0"), player->GetRagdollLimb("spine0"));
    EXPECT_FALSE(player->IsPhysical());
}

TEST_F(StickmanPlayerTest, CollisionDamageAgainstTheThresholdWithSoundsAndReductions) {
    // T = 1000: 0.3 T = 0.3 and T = 1 in health units.
    struct Case {
        const char* what;
        float measure;
        float protection; // ability divisor
        float outfit;     // collision protection 0-1 (clamped)
        GameState state;
        float healthLost;
        bool impact, scream;
    };
    // The losses fit measure / 500 health, compared with 0.3 for the thud and 1 for the damage. A
    // measure of 100 is 0.2 and does nothing, 300 is 0.6 and only thuds, 1000 is 2 and hurts.
    // Protection 2 halves the 20 from 10 000 to 10, and a full outfit leaves a fifth, 4. For 2000
    // the fifth is 4 * 0.2 = 0.8, under 1, so just the thud remains.
    const Case cases[] = {
        {"below 0.3 T: nothing", 100.0f, 1, 0, GameState::gameplay, 0, false, false},
        {"between 0.3 T and T: only the thud", 300.0f, 1, 0, GameState::gameplay, 0, true, false},
        {"above T: health, scream and thud", 1000.0f, 1, 0, GameState::gameplay, 2, true, true},
        {"protection ability 2: 10 000 costs 10", 10000.0f, 2, 0, GameState::gameplay, 10, true, true},
        {"full outfit leaves a fifth", 10000.0f, 1, 1, GameState::gameplay, 4, true, true},
        {"outfit above 1 counts as 1", 10000.0f, 1, 3, GameState::gameplay, 4, true, true},
        {"full outfit pushes a hit under T", 2000.0f, 1, 1, GameState::gameplay, 0, true, false},
        {"outside gameplay: ignored", 10000.0f, 1, 0, GameState::starting_motion, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ready();
        // Set after Ready, which puts the ability back to 1 and the state back to gameplay.
        player->abilityProtectionPercent = c.protection;
        // Ready does not reset the outfit, so each row has to set it, even to 0.
        player->collisionDamageOutfitProtectionPercent = c.outfit;
        gc->SetGameState(c.state);
        player->OnLimbCollisionDamage(Contact(c.measure), Limb("head"));
        EXPECT_NEAR(player->health(), 100.0f - c.healthLost, 1e-3f);
        EXPECT_EQ(Thudded(), c.impact);
        EXPECT_EQ(Screamed(), c.scream);
        engine.RunFrame(kDt);
    }
}

TEST_F(StickmanPlayerTest, AHitThatHurtsBleedsAsMuchAsTheBloodSkillSays) {
    for (const float amount : {1.0f, 2.5f}) {
        SCOPED_TRACE(amount);
        // Storing the amount is not enough: the player takes it over at the start of motion, so
        // the event has to follow.
        prefs.SetFloat("bloodAmount", amount);
        GameEvents::TriggerEvent(GameEvent::on_start_motion); // the player takes its skills
        // Comes after the event because the start of motion writes the health and abilities too,
        // and Ready has the last word on them.
        Ready();
        // Checked in the first pass only, since by the second the engine may still hold the first
        // splash.
        if (amount == 1.0f) {
            player->OnLimbCollisionDamage(Contact(300.0f), Limb("head")); // a thud: no blood
            EXPECT_TRUE(engine.FindComponents<BloodParticle>().empty());
        }
        player->OnLimbCollisionDamage(Contact(10000.0f), Limb("head"));
        const auto blood = engine.FindComponents<BloodParticle>();
        ASSERT_FALSE(blood.empty());
        const BloodParticle& splash = *blood.back(); // the newest splash
        // The loop below uses one index for both lists, so they must be equally long.
        ASSERT_EQ(splash.ps->bursts.size(), splash.originalBursts.size());
        // The counts are measured against the original bursts, so a splash that is used again must
        // not be scaled twice. A burst of 3 at 2.5 would be 7.5, which std::lround takes to 8.
        for (size_t i = 0; i < splash.originalBursts.size(); ++i)
            EXPECT_EQ(splash.ps->bursts[i].count, int(std::lround(splash.originalBursts[i].count * amount)));
        for (int i = 0; i < 40; ++i) // past the effect's summon delay
            engine.RunFrame(kDt);
    }
}

TEST_F(StickmanPlayerTest, BulletAndHazardDamageWithProtection) {
    struct Case {
        const char* what;
        std::function<void(StickmanPlayer&, StickmanPhysicsLimb&)> hit;
        float protection, bulletOutfit;
        float healthLost;
    };
    // Returns a hit that keeps its own copy of the damage, so the rows of the table can hold
    // ready-made hits of different kinds.
    const auto bullet = [](float damage) {
        return [damage](StickmanPlayer& p, StickmanPhysicsLimb& l) {
            BulletDamageArgs args;
            args.damage = damage;
            p.OnLimbBulletDamage(args, l);
        };
    };
    const auto other = [](OtherDamageArgs::Payload payload) {
        return [payload](StickmanPlayer& p, StickmanPhysicsLimb& l) {
            p.OnLimbOtherDamage(OtherDamageArgs{payload}, l);
        };
    };
    CircularSawCollisionArgs saw;
    // Has to be set before the table is built, because the payload is copied into the row there.
    saw.damage = 3.0f;
    ExplosionDamageArgs explosion;
    explosion.damage = 4.0f;
    // A bullet of 40 costs 1 health. Bullet protection takes off up to four fifths, so full
    // protection leaves 0.2; at half, 1 - 0.8 * 0.5 = 0.6 is left, and with ability 2 the loss is
    // 1 / 2 * 0.6 = 0.3. Saws and explosions have no outfit factor: 3 / 2 = 1.5 and 4 / 2 = 2. A
    // payload of no known kind costs nothing.
    const Case cases[] = {
        {"bullet 40, full bullet protection", bullet(40), 1, 1, 0.2f},
        {"bullet 40, no protection", bullet(40), 1, 0, 1.0f},
        {"bullet 40, ability 2, half protection", bullet(40), 2, 0.5f, 0.3f},
        {"saw 3 over ability 2", other(saw), 2, 0, 1.5f},
        {"explosion 4 over ability 2", other(explosion), 2, 0, 2.0f},
        {"unknown payload", other(std::monostate{}), 1, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ready();
        player->abilityProtectionPercent = c.protection;
        player->bulletDamageOutfitProtectionPercent = c.bulletOutfit;
        c.hit(*player, Limb("spine1"));
        EXPECT_NEAR(player->health(), 100.0f - c.healthLost, 1e-4f);
        EXPECT_TRUE(Screamed()); // whatever the payload
        // The same hit once more, now outside gameplay: the expected health is unchanged.
        gc->SetGameState(GameState::after_gameplay);
        c.hit(*player, Limb("spine1"));
        EXPECT_NEAR(player->health(), 100.0f - c.healthLost, 1e-4f);
    }
}

TEST_F(StickmanPlayerTest, ScreamsAreRateLimitedOnScaledTime) {
    Ready();
    // Counts the sound player components, so one more of them stands for one more sound.
    auto sounds = [this] { return engine.FindComponents<SoundPlayerInstance>().size(); };
    const size_t before = sounds();
    BulletDamageArgs args;
    args.damage = 1.0f;
    player->OnLimbBulletDamage(args, Limb("head"));
    EXPECT_TRUE(Screamed());
    EXPECT_EQ(sounds(), before + 1);
    // The stamp of the first scream is the start for both waits. The first loop overshoots 0.4 s
    // by less than a frame and so stays under 0.5 s; the second runs until the time is strictly
    // past it.
    const float first = player->lastScreamTime;
    // 0.4 s later: silent.
    while (engine.time().time() < first + 0.4)
        engine.RunFrame(kDt);
    player->OnLimbBulletDamage(args, Limb("head"));
    // An unchanged stamp matters as much as the silence: if a silenced hit moved it, steady fire
    // would put off the next scream for ever.
    EXPECT_EQ(player->lastScreamTime, first);
    EXPECT_EQ(sounds(), before + 1);
    // Past 0.5 s: again.
    while (engine.time().time() <= first + 0.5)
        engine.RunFrame(kDt);
    player->OnLimbBulletDamage(args, Limb("head"));
    EXPECT_TRUE(Screamed());
    EXPECT_EQ(sounds(), before + 2);
}

TEST_F(StickmanPlayerTest, NegativeHealthTwiceDiesOnceAndUpdatesTheReport) {
    Ready();
    player->SetHealth(-5.0f);
    // The second negative value finds the player already dead, so the controller is not told
    // again.
    player->SetHealth(-20.0f);
    EXPECT_EQ(gc->deaths, 1);
    EXPECT_EQ(player->playerState, StickmanPlayerState::dead);
    player->SetHealth(50.0f); // never alive again
    EXPECT_EQ(player->playerState, StickmanPlayerState::dead);
    // Gives the report below a known health, and shows that setting zero after death does not
    // count as another death.
    player->SetHealth(0.0f);
    EXPECT_EQ(gc->deaths, 1);

    nlohmann::ordered_json report;
    player->WriteReport(report);
    EXPECT_EQ(report["player"]["state"], "dead");
    EXPECT_EQ(report["player"]["health"], 0.0f);
    // Which skeleton the report reads depends on whether the player is physical. Here no jump has
    // happened, so it is the twin; the test from scene data covers the ragdoll.
    const eng::Vec3 twin = player->GetTwinLimb("spine0")->position(); // not physical: the twin's
    EXPECT_EQ(report["player"]["spine0"], (nlohmann::ordered_json{twin.x, twin.y}));
}

TEST(StickmanPlayerRounding, HalvesGoToTheEvenNeighbour) {
    // The halves tell this rule from std::round, which would give 3 for 2.5, 1 for 0.5 and 7 for
    // 6.5. The other values go to the nearest whole number either way.
    const std::pair<float, int> cases[] = {{2.1f, 2}, {2.5f, 2}, {3.5f, 4},   {0.5f, 0}, {1.5f, 2},
                                           {2.6f, 3}, {0.0f, 0}, {14.0f, 14}, {6.5f, 6}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(StickmanPlayer::RoundHalfToEven(value), rounded) << value;
}

TEST_F(StickmanPlayerTest, AtDeathTheBodyStaysWholeOrAllButTwoLimbsComeLoose) {
    // 13 of the 14 limbs have a joint ("spine0", the root, has none). When the body falls apart two
    // limbs keep theirs: 12 joints go, or 11 when the root was among the loose ones.
    int whole = 0, apart = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Confirms that the figure made at the end of the last pass is whole, as the count of
        // destroyed joints below starts from 13.
        ASSERT_EQ(JointsLeft(), 13);
        // Seeded right before the death, so the death's first draw is also the first of this
        // sequence.
        eng::Random::Global().Seed(seed);
        // A second generator with the same seed foretells that draw without using one up. A new
        // random draw ahead of this one in the death code would break the prediction.
        const bool splits = eng::Random(seed).Value() >= 0.9f; // the death's first draw
        player->SetHealth(-1.0f);
        const int destroyed = 13 - JointsLeft();
        if (splits) {
            // Of 14 limbs 12 come loose. That is 12 joints when the root is one of the two that
            // stay, and 11 when it is among the loose ones.
            EXPECT_TRUE(destroyed == 12 || destroyed == 11) << destroyed;
            ++apart;
        } else {
            EXPECT_EQ(destroyed, 0);
            ++whole;
        }
        // The player sits on its own object, so both must go. Destroyed objects are freed in the
        // frame that follows, which is why one runs before the new figure is made.
        engine.Destroy(*figure);
        engine.Destroy(player->sceneObject());
        engine.RunFrame(kDt);
        MakePlayer();
    }
    EXPECT_GT(apart, 0);
    // A draw of at least 0.9 comes up about once in ten, so around 6 of the 60 bodies should fall
    // apart; the seeds are fixed, so the result does not vary between runs.
    EXPECT_GT(whole, apart);
    // The controller outlives the players, so its count adds up to one death per pass.
    EXPECT_EQ(gc->deaths, 60);
}

TEST_F(StickmanPlayerTest, KeyDTurnsClockwiseAndTheOtherWayWhileGrabbing) {
    driver->CloneToAnimationLimbsAfterJump({});
    driver->useAutoGrab = false; // keep the grab state as set below
    struct Case {
        bool grabbing;
        float sign; // of the torso's spin
    };
    eng::Input& input = eng::Input::Of(engine);
    for (const Case c : {Case{false, -1.0f}, Case{true, 1.0f}}) {
        SCOPED_TRACE(c.grabbing ? "grabbing" : "free");
        // The state is set by hand, without anything to hold on to, as just the flag decides which
        // way the key turns.
        ragdoll->grabLimbs[0].state = c.grabbing ? GrabLimbState::grab : GrabLimbState::none;
        // Stops all the limbs, so the spin left by the first row does not count against the
        // second, which turns the other way.
        ragdoll->ApplyRbFuncToAllLimbs([](eng::RigidBody& rb) {
            rb.SetVelocity({});
            rb.SetAngularVelocity(0.0f);
        });
        ASSERT_EQ(ragdoll->isGrabbing(), c.grabbing);
        input.InjectKeyDown("D");
        for (int i = 0; i < 3; ++i)
            engine.RunFrame(kDt);
        // The release is handled in the frame at the end of the pass, so the next row starts with
        // the key up.
        input.InjectKeyUp("D");
        // Multiplying by the sign makes one check do for both directions: a clockwise spin is
        // negative, and -1 turns it positive. A fast spin the wrong way fails as well.
        EXPECT_GT(Limb("spine1").rb->angularVelocity() * c.sign, 10.0f);
        engine.RunFrame(kDt);
    }
}

TEST_F(StickmanPlayerTest, JumpFromPositionAlwaysUses300TimesTheJumpAbility) {
    // Must be in place before the first jump, because the jump raises the start of motion, where
    // the multipliers are read.
    Abilities({{"jump_force", 1.2f}});
    for (const float charge : {0.0f, 0.35f, 1.0f}) {
        SCOPED_TRACE(charge);
        player->OnJumpInput(JumpEventParams{{0.6f, 0.8f}, charge});
        EXPECT_FLOAT_EQ(player->abilityJumpForcePercent, 1.2f); // read at the start of motion it raises
        // 300 * 1.2 = 360 for each charge, even 0: a jump from standing ignores how far the button
        // was charged.
        EXPECT_FLOAT_EQ(driver->savedJumpForce, 360.0f);
        EXPECT_EQ(driver->savedJumpDirection, (eng::Vec2{0.6f, 0.8f}));
    }
}

TEST_F(StickmanPlayerTest, StartOfMotionAppliesAbilitiesAndFullHealthOnTheFirstLifeOnly) {
    // No abilities screen in the scene: each ability counts as 1.
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_EQ(player->abilityProtectionPercent, 1.0f);
    EXPECT_EQ(player->abilityHealthPercent, 1.0f);
    EXPECT_EQ(player->health(), 100.0f);

    Abilities({{"health", 1.1f}, {"jump_force", 1.2f}, {"protection", 1.25f}, {"rotation_speed", 1.05f}});
    player->SetHealth(40.0f);
    // One life fewer than the maximum means that this is no longer the first life, so the health
    // of 40 must stay while the abilities are still taken over.
    gc->playerLifesCount = gc->maxPlayerLifesCount - 1;
    // Switched off so that the check below can see the start of motion switch it on.
    driver->useAutoGrab = false;
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_EQ(player->health(), 40.0f);
    EXPECT_TRUE(driver->useAutoGrab);
    EXPECT_FLOAT_EQ(player->abilityHealthPercent, 1.1f);
    EXPECT_FLOAT_EQ(player->abilityJumpForcePercent, 1.2f);
    EXPECT_FLOAT_EQ(player->abilityProtectionPercent, 1.25f);
    EXPECT_FLOAT_EQ(player->abilityRotationForcePercent, 1.05f);
    // Back to the full number of lives, which counts as the first life: the health becomes 100 *
    // 1.1 = 110.
    gc->playerLifesCount = gc->maxPlayerLifesCount;
    GameEvents::TriggerEvent(GameEvent::on_start_motion);
    EXPECT_FLOAT_EQ(player->health(), 110.0f);
}

TEST_F(StickmanPlayerTest, EnemyDeathCloseUpOnlyWithin20Metres) {
    driver->CloneToAnimationLimbsAfterJump({});
    // The camera finds the player through this static pointer, so the test points it at the
    // fixture's player.
    StickmanPlayer::instance = player;
    const eng::Vec3 spine1 = player->GetRagdollLimb("spine1")->position();
    eng::Transform& enemy = engine.CreateObject("enemy spine1").transform();
    SlowmotionManager* slowmotion = SlowmotionManager::instance();

    // The distant enemy comes first because the near one leaves a close-up and a slow motion
    // running. At 25 m neither may start.
    enemy.SetPosition(spine1 + eng::Vec3{25, 0, 0});
    follow->TempFollowEnemyDeath(&enemy);
    EXPECT_TRUE(follow->TempRoutineStoped());
    EXPECT_FALSE(slowmotion->isRunningSlowmotion);

    // 15 m straight up is within the limit, so the distance counts in height as well as sideways.
    enemy.SetPosition(spine1 + eng::Vec3{0, 15, 0});
    follow->TempFollowEnemyDeath(&enemy);
    EXPECT_FALSE(follow->TempRoutineStoped());
    EXPECT_EQ(follow->currentRunningSettings.target.Get(), &enemy);
    EXPECT_FLOAT_EQ(follow->currentRunningSettings.targetCamSize, 4.0f);
    EXPECT_TRUE(slowmotion->isRunningSlowmotion);
}

TEST_F(StickmanPlayerTest, ResetPlayerGoesBackToTheAnimatedFigure) {
    player->OnRunJumpInput(JumpEventParams{{1, 0}, 1.0f});
    // The camera changes to the ragdoll within the jump call itself, before any frame has run.
    EXPECT_EQ(follow->target(), player->GetRagdollLimb("spine0"));
    for (int i = 0; i < 5; ++i)
        engine.RunFrame(kDt);
    // Without this the checks after the reset could pass on a player that had never left the
    // animation.
    ASSERT_TRUE(player->IsPhysical());
    player->ResetPlayer();
    EXPECT_FALSE(player->IsPhysical());
    EXPECT_FALSE(ragdoll->isGraphicsShown);
    // The jump's start of motion had switched this on, so the reset has to switch it off again.
    EXPECT_FALSE(driver->useAutoGrab);
    EXPECT_EQ(follow->target(), player->GetTwinLimb("spine0"));
    // With its colliders off, the hidden ragdoll cannot touch anything while the twin is shown.
    for (const auto& limb : ragdoll->physicsLimbs)
        for (const eng::Collider* collider : limb->sceneObject().GetComponents<eng::Collider>())
            EXPECT_FALSE(collider->enabled()) << limb->limbName;
}

} // namespace

namespace {

// The shape a level scene gives the player: StickmanPlayer on an object above the figure (so the
// ragdoll sits below it), wired by data, with the twin's jump event pointing at it.
TEST(StickmanPlayerFromData, APlayerMadeFromSceneDataRunsJumpsAndReports) {
    // This test has no fixture, so it does the setup and the cleanup itself.
    eng::Prefs prefs;
    eng::Prefs::SetCurrent(&prefs);
    eng::Log::Clear();
    GameEvents::UnregisterAllEvents();
    {
        // The inner block destroys the engine while the preferences are still current; the shared
        // state is reset only after that.
        eng::Engine engine;
        GameLayers::Register();
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        auto* gc = engine.CreateObject("controller").AddComponent<DeathCountingGC>();
        // "@PlayerStickman" points to the child of that name and "@" to the root being built, so
        // the player and the twin's callbacks refer to each other. The values differ from the
        // fixture's, with a maximum health of 80, to show that they come from the data.
        const nlohmann::json node = nlohmann::json::parse(R"({
            "name": "Player",
            "components": [{"type": "StickmanPlayer", "physicsAnimationController": "@PlayerStickman",
                            "maxHealth": 80, "minMaxRunAnimationSpeed": [0.5, 1.5]}],
            "children": [{"template": "Stickman/PlayerStickman", "name": "PlayerStickman",
                          "overrides": [{"path": "StickmanAnimation",
                                         "components": {"StickmanAnimationCallbacks": {"stickmanPlayer": "@"}}}]}]
        })");
        // Problems in the data are collected as text, and each one is reported before the check
        // for null can end the test.
        std::vector<std::string> errors;
        eng::SceneObject* root = eng::BuildObject(engine, node, "test", errors);
        for (const std::string& e : errors)
            ADD_FAILURE() << e;
        ASSERT_NE(root, nullptr);
        auto* player = root->GetComponent<StickmanPlayer>();
        ASSERT_NE(player, nullptr);
        StickmanPhysicsAnimation* driver = player->physicsAnimationController.Get();
        ASSERT_NE(driver, nullptr);
        StickmanPhysicsController* ragdoll = driver->physicsController.Get();
        EXPECT_FALSE(ragdoll->isGraphicsShown);
        EXPECT_TRUE(StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "spine0")->rb->isKinematic);
        EXPECT_EQ(driver->animationController->sceneObject()
                      .GetComponent<StickmanAnimationCallbacks>()
                      ->stickmanPlayer.Get(),
                  player);

        engine.RunFrame(kDt);
        // The player takes its health and makes itself known to the controller by the end of the
        // first frame, so neither is checked before it.
        EXPECT_EQ(player->health(), 80.0f);
        EXPECT_EQ(gc->stickmanPlayer(), player);

        std::vector<GameEvent> raised;
        // The observer keeps a reference to the local list and must be taken off again before the
        // list goes away. It is set before the first input so that the start of motion is caught
        // too.
        GameEvents::SetTriggerObserver([&raised](GameEvent e) { raised.push_back(e); });
        InputManager::instance()->TriggerRunStartInputEvent(RunStartEventParams{0.5f});
        EXPECT_FLOAT_EQ(player->runInputSpeed, 0.5f);
        // The input of 0.5 is placed within the range 0.5 to 1.5 from the data: 0.5 + 0.5 * (1.5 -
        // 0.5) = 1.
        EXPECT_FLOAT_EQ(driver->animationController->animator->GetFloat("RunSpeed"), 1.0f);
        for (int i = 0; i < 30; ++i)
            engine.RunFrame(kDt);
        // Half a second of running leaves the player animated; the jump is what hands it over to
        // the ragdoll.
        EXPECT_FALSE(player->IsPhysical());
        InputManager::instance()->TriggerRunJumpInputEvent(JumpEventParams{{0.6f, 0.8f}, 1.0f});
        EXPECT_EQ(gc->GetGameState(), GameState::gameplay);
        // The run raised the start of motion, so the jump out of the run adds just the start of
        // gameplay and does not raise the first event again.
        EXPECT_EQ(raised, (std::vector<GameEvent>{GameEvent::on_start_motion, GameEvent::on_start_gameplay}));
        GameEvents::SetTriggerObserver(nullptr);
        for (int i = 0; i < 10; ++i)
            engine.RunFrame(kDt);
        EXPECT_TRUE(player->IsPhysical());

        nlohmann::ordered_json report;
        player->WriteReport(report);
        // The player is physical now, so the report must give the ragdoll's position and not the
        // twin's.
        const eng::Vec3 spine0 = player->GetRagdollLimb("spine0")->position();
        EXPECT_EQ(report["player"]["state"], "alive");
        EXPECT_EQ(report["player"]["spine0"], (nlohmann::ordered_json{spine0.x, spine0.y}));
        // The log was cleared at the start, so this covers the building of the scene, the run and
        // the jump.
        for (const eng::LogLine& line : eng::Log::Lines())
            EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
    }
    GameEvents::UnregisterAllEvents();
    eng::Prefs::SetCurrent(nullptr);
}

} // namespace
