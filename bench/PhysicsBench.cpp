// One physics step of stick figures on a ground: fourteen capsule limbs each, hinged into a figure with
// stiff springs whose targets sway every step (as when following an animated twin), so nothing sleeps.
// BM_PhysicsStep is the engine's whole fixed step (drives, Box2D, poses, contact reports);
// BM_Box2DStep is Box2D's own step of the same world (joints and contacts as the engine left them), for
// comparison.

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <array>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace eng;

constexpr float kStep = 0.02f; // s
constexpr int kFigureLayer = 4;

struct LimbSpec {
    int parent;   // limb it hangs from, -1 for the root
    Vec2 top;     // m, upper end
    float length; // m
    float mass;   // kg
    bool up;      // grows upwards from `top`
    float target; // degrees
};

constexpr std::array<LimbSpec, 14> kFigure{{
    {-1, {0.0f, 1.15f}, 0.3f, 3.0f, false, 0.0f},
    {0, {0.0f, 1.15f}, 0.3f, 2.5f, true, -15.0f},
    {1, {0.0f, 1.45f}, 0.3f, 2.0f, true, 20.0f},
    {2, {0.0f, 1.75f}, 0.25f, 1.0f, true, -30.0f},
    {2, {0.0f, 1.7f}, 0.3f, 1.0f, false, 120.0f},
    {4, {0.0f, 1.4f}, 0.3f, 0.5f, false, 60.0f},
    {2, {0.0f, 1.7f}, 0.3f, 1.0f, false, -90.0f},
    {6, {0.0f, 1.4f}, 0.3f, 0.5f, false, -45.0f},
    {0, {0.0f, 0.9f}, 0.4f, 2.0f, false, 80.0f},
    {8, {0.0f, 0.5f}, 0.4f, 1.5f, false, -100.0f},
    {9, {0.0f, 0.1f}, 0.2f, 0.3f, false, 70.0f},
    {0, {0.0f, 0.9f}, 0.4f, 2.0f, false, -20.0f},
    {11, {0.0f, 0.5f}, 0.4f, 1.5f, false, -30.0f},
    {12, {0.0f, 0.1f}, 0.2f, 0.3f, false, 90.0f},
}};

struct Scene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<HingeJoint*> hinges;
    std::vector<float> targets;
    int frame = 0;

    explicit Scene(int figures) {
        engine->time().SetFixedDeltaTime(kStep);
        PhysicsWorld& world = PhysicsWorld::Of(*engine);
        world.SetGravity({0.0f, -9.81f});
        world.SetLayerCollision(kFigureLayer, kFigureLayer, false);
        SceneObject& ground = engine->CreateObject("ground");
        ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<BoxCollider>()->size = {200.0f, 1.0f};
        for (int f = 0; f < figures; ++f) {
            const Vec2 at{float(f) * 2.5f - float(figures) * 1.25f, 0.5f};
            std::vector<RigidBody*> limbs;
            for (const LimbSpec& spec : kFigure) {
                SceneObject& o = engine->CreateObject("limb");
                o.SetLayer(kFigureLayer);
                const Vec2 top = at + spec.top;
                o.transform().SetPosition(Vec3{top + Vec2{0.0f, (spec.up ? 0.5f : -0.5f) * spec.length}});
                auto* rb = o.AddComponent<RigidBody>();
                rb->mass = spec.mass;
                auto* capsule = o.AddComponent<CapsuleCollider>();
                capsule->radius = 0.05f;
                capsule->height = spec.length;
                limbs.push_back(rb);
                if (spec.parent < 0) continue;
                auto* hj = o.AddComponent<HingeJoint>();
                hj->anchor = {0.0f, (spec.up ? -0.5f : 0.5f) * spec.length};
                hj->connectedBody = limbs[size_t(spec.parent)];
                hj->useLimits = true;
                hj->limits = {-150.0f, 150.0f};
                hj->useSpring = true;
                hj->spring = {10000.0f, 100.0f, 0.0f};
                hinges.push_back(hj);
                targets.push_back(spec.target);
            }
        }
        for (int i = 0; i < 100; ++i)
            Frame(); // fall, land, start swaying
    }

    void Sway() {
        const float phase = float(frame) * kStep * 3.0f; // rad
        for (size_t i = 0; i < hinges.size(); ++i)
            hinges[i]->spring.targetPosition = targets[i] * (0.5f + 0.5f * std::sin(phase + float(i)));
        ++frame;
    }

    void Frame() {
        Sway();
        engine->RunFrame(kStep);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state)
        scene.Frame();
    state.counters["bodies"] = double(PhysicsWorld::Of(*scene.engine).bodyCount());
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_Box2DStep(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    PhysicsWorld& world = PhysicsWorld::Of(*scene.engine);
    world.box2d().SetAllowSleeping(false); // the motors keep their last settings: keep every body in play
    for (auto _ : state)
        world.box2d().Step(kStep, world.velocityIterations, world.positionIterations);
}
BENCHMARK(BM_Box2DStep)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
