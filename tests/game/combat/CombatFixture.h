#pragma once

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Prefs.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace combat_testing {

constexpr float kDt = 1.0f / 60.0f; // s of real time per frame, as the game runs headless

/// Records every damage record that reaches it: a stand-in target for shots and explosions.
class DamageRecorder : public eng::Component, public IDamageable {
    FLIPFALL_COMPONENT(DamageRecorder, eng::Component)
public:
    std::vector<BulletDamageArgs> bullets;
    std::vector<OtherDamageArgs> others;
    int collisions = 0;

    void GetCollisionDamage(const CollisionDamageArgs&) override { ++collisions; }
    void GetBulletDamage(const BulletDamageArgs& args) override { bullets.push_back(args); }
    void GetOtherDamage(const OtherDamageArgs& args) override { others.push_back(args); }
};

/// A controller whose game state the test sets; it records the enemies' deaths.
class ScriptedController : public GameControllerBase {
    FLIPFALL_COMPONENT(ScriptedController, GameControllerBase)
public:
    std::vector<StickmanEnemy*> deaths;
    void OnEnemyDeath(StickmanEnemy* enemy) override { deaths.push_back(enemy); }
};

/// An engine with the game's layers, a fresh store and no sound, that builds real templates, and a few
/// builders for the pieces of a fight.
class CombatTest : public ::testing::Test {
public:
    static constexpr float kFloorWidth = 40.0f; // m, of the arena's floor, centred on x = 0
protected:
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        eng::Random::Global().Seed(5);
        GameEvents::UnregisterAllEvents();
        GameLayers::Register();
        eng::InstallSceneLoader(engine);
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        engine.time().SetFixedDeltaTime(0.02f);
    }
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kDt);
    }
    /// Whole frames until `seconds` of scaled time have passed.
    void RunFor(double seconds) {
        const double until = engine.time().time() + seconds;
        while (engine.time().time() < until - 1e-9)
            engine.RunFrame(kDt);
    }

    /// A static box of the ground layer (a floor or a wall).
    eng::SceneObject& Ground(eng::Vec2 centre, eng::Vec2 size, const std::string& name = "ground") {
        eng::SceneObject& o = engine.CreateObject(name);
        o.SetLayer(GameLayers::ground);
        o.transform().SetPosition(eng::Vec3{centre, 0.0f});
        o.AddComponent<eng::BoxCollider>()->size = size;
        return o;
    }
    /// A dynamic ball without gravity that records the damage it takes.
    DamageRecorder& Target(eng::Vec2 at, int layer, float radius = 0.3f, const std::string& name = "target") {
        eng::SceneObject& o = engine.CreateObject(name);
        o.SetLayer(layer);
        o.transform().SetPosition(eng::Vec3{at, 0.0f});
        auto* rb = o.AddComponent<eng::RigidBody>();
        rb->useGravity = false;
        o.AddComponent<eng::CircleCollider>()->radius = radius;
        return *o.AddComponent<DamageRecorder>();
    }
    /// A copy of the template at `at`.
    eng::SceneObject& Spawn(const std::string& path, eng::Vec2 at) {
        eng::SceneObject* source = eng::Resources::Load(path);
        EXPECT_NE(source, nullptr) << path;
        return *engine.Instantiate(*source, eng::Vec3{at, 0.0f}, eng::Rotation{});
    }
    /// A floor whose top is at y = 0 and a scripted controller in gameplay.
    ScriptedController& Arena() {
        Ground({0.0f, -0.5f}, {kFloorWidth, 1.0f});
        ScriptedController& gc = Controller<ScriptedController>();
        gc.SetGameState(GameState::gameplay);
        return gc;
    }
    template <class GC> GC& Controller(const std::string& sceneName = "Killer_3") {
        engine.SetActiveSceneName(sceneName);
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("controller");
        GC* gc = o.AddComponent<GC>();
        engine.FinishConstruction(o);
        return *gc;
    }
    StickmanEnemy& Enemy(const std::string& kind, eng::Vec2 feet) {
        return *Spawn("Enemies/" + kind + "Enemy", feet + eng::Vec2{0.0f, kHipsAboveFeet}).GetComponent<StickmanEnemy>();
    }
    /// The player of the Killer levels, with its weapon mode.
    StickmanPlayer& Player(eng::Vec2 feet) {
        return *Spawn("Stickman/KillerPlayerStickman", feet + eng::Vec2{0.0f, kHipsAboveFeet}).GetComponent<StickmanPlayer>();
    }

    static StickmanPhysicsController& Ragdoll(const StickmanEnemy& enemy) {
        return *enemy.physicsAnimation->physicsController;
    }
    static StickmanPhysicsController& Ragdoll(const StickmanPlayer& player) {
        return *player.physicsAnimationController->physicsController;
    }
    static StickmanPhysicsLimb& Limb(const StickmanPhysicsController& ragdoll, std::string_view name) {
        return *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(ragdoll, name);
    }

    static constexpr float kHipsAboveFeet = 0.95f; // m: where a figure's origin stands above its soles

    eng::Prefs prefs;
    eng::Engine engine;
};

} // namespace combat_testing
