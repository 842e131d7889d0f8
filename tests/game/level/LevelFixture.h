#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/UiEvent.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/stickman/GameLayers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace level_testing {

/// Target of configured calls in these tests: counts its calls and when they came (scaled s).
class CallCounter : public eng::Component {
    FLIPFALL_COMPONENT(CallCounter, eng::Component)
public:
    int hits = 0;
    std::vector<double> hitTimes;

    static void Describe(eng::TypeBuilder<CallCounter>& t) { t.Operation("Hit", &CallCounter::Hit); }
    void Hit() {
        ++hits;
        hitTimes.push_back(engine().time().time());
    }
};

/// A controller of a chosen kind that records what reaches it; like the level controllers, only the
/// first finish sets the result.
class RecordingController : public GameControllerBase {
    FLIPFALL_COMPONENT(RecordingController, GameControllerBase)
public:
    GameType kind = GameType::parkour;
    int finishCalls = 0;
    int wins = 0;

    GameType GetGameType() const override { return kind; }
    void ReachFinish() override {
        ++finishCalls;
        if (GetGameResult() != GameResult::none) return;
        SetGameResult(GameResult::win);
        ++wins;
    }
};

/// An engine without gravity at one 20 ms physics step per frame, with builders for trigger volumes,
/// solid pieces and bodies that are placed by hand.
class LevelTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f; // s

    void SetUp() override {
        eng::Log::Clear();
        GameEvents::UnregisterAllEvents();
        engine.time().SetFixedDeltaTime(kStep);
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, 0.0f});
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kStep);
    }
    /// Runs whole frames until `seconds` of scaled time have passed.
    void Run(double seconds) { Steps(int(seconds / kStep + 0.5)); }

    eng::SceneObject& Object(const std::string& name, eng::Vec2 position,
                             int layer = GameLayers::defaultLayer) {
        eng::SceneObject& o = engine.CreateObject(name);
        o.transform().SetPosition(eng::Vec3{position});
        o.SetLayer(layer);
        return o;
    }
    /// A static box; a trigger volume when `trigger` is set.
    eng::BoxCollider& Box(eng::SceneObject& o, eng::Vec2 size, bool trigger) {
        auto* box = o.AddComponent<eng::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return *box;
    }
    /// A small dynamic ball, e.g. a limb of the player or a loose prop.
    eng::RigidBody& Ball(const std::string& name, eng::Vec2 position, int layer) {
        eng::SceneObject& o = Object(name, position, layer);
        auto* rb = o.AddComponent<eng::RigidBody>();
        o.AddComponent<eng::CircleCollider>()->radius = 0.25f;
        return *rb;
    }
    /// A configured call to `counter.Hit`.
    static eng::PersistentCall CallTo(CallCounter& counter) {
        eng::PersistentCall call;
        call.target = &counter.sceneObject();
        call.component = "CallCounter";
        call.operation = "Hit";
        return call;
    }
    template <class GC> GC& Controller() {
        eng::SceneObject& o = engine.CreateObject("controller");
        return *o.AddComponent<GC>();
    }

    eng::Engine engine;
};

} // namespace level_testing
