// Ragdolls on a ground. BM_GameRagdollStep/N: one physics step of N figures plus each figure's
// per-frame following of its twin (stiffness state, spring and damper copy, joint targets).
// BM_RawBox2DStep/N: the same bodies and joints stepped by Box2D alone, with no game code, so the
// difference is what the game adds. Its hinges are driven every step the way the game's are, by a plain
// implicit PD on each revolute motor computed in the bench loop (the spring and damper the held twin
// hands out, towards the angle each hinge had when copied), so both sides do the same work at every N
// instead of the raw figures going limp and sprawling.

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kStep = 0.02f;    // s
constexpr float kSpring = 400.0f; // N·m/rad, as HeldTwin
constexpr float kDamper = 40.0f;  // N·m·s/rad

/// A twin held in its scene pose with a fixed stiffness: the cheapest driver a ragdoll can have.
class HeldTwin : public eng::Component, public IStickmanPhysicsAnimation, public IStickmanSkeletonHolder {
public:
    std::vector<eng::Ref<StickmanSkeletonLimb>> limbs;
    StickmanPoseConvertionInfoGroup group;

    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return limbs; }
    const IStickmanSkeletonHolder* GetAnimationSkeleton() const override { return this; }
    const StickmanPoseConvertionInfoGroup& GetInitializationConvertionGroup() const override { return group; }
    bool GetAnimationLimbSpring(const StickmanSkeletonLimb&, float& spring, float& damper) const override {
        spring = kSpring;
        damper = kDamper;
        return true;
    }
    void PlayJointsFrequencyAnimation(std::string_view, float) override {}
};

struct Lab {
    eng::Engine engine;
    std::vector<StickmanPhysicsController*> ragdolls;

    explicit Lab(int count) {
        GameLayers::Register();
        engine.time().SetFixedDeltaTime(kStep);
        eng::PhysicsWorld::Of(engine).SetGravity({0.0f, -9.81f});
        eng::SceneObject& ground = engine.CreateObject("ground");
        ground.SetLayer(GameLayers::ground);
        ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<eng::BoxCollider>()->size = {float(count) * 2.5f + 10.0f, 1.0f};
        eng::SceneObject* physics = eng::Resources::Load("Stickman/PlayerStickmanPhysics");
        eng::SceneObject* animation = eng::Resources::Load("Stickman/StickmanAnimation");
        for (int i = 0; i < count; ++i) {
            const eng::Vec3 at{float(i) * 2.5f - float(count) * 1.25f, 1.2f + float(i % 3), 0.0f};
            eng::SceneObject* ragdoll = engine.Instantiate(*physics, at, eng::Rotation{});
            eng::SceneObject* twin = engine.Instantiate(*animation, at, eng::Rotation{});
            auto* controller = ragdoll->GetComponent<StickmanPhysicsController>();
            auto* poses = twin->GetComponent<StickmanSkeletonPoseHolder>();
            auto* driver = twin->AddComponent<HeldTwin>();
            std::vector<StickmanSkeletonLimb*> found;
            twin->GetComponentsInChildren(found);
            for (StickmanSkeletonLimb* l : found)
                driver->limbs.emplace_back(l);
            poses->ApplyPose("default", *driver);
            for (StickmanSkeletonLimb* t : driver->GetSkeletonLimbs()) {
                const eng::Transform& l =
                    *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*controller, t->GetLimbName())
                         ->GetLimbTransform();
                const eng::Transform& tt = *t->GetLimbTransform();
                driver->group.convertionInfos.push_back(
                    {t->GetLimbName(), l.position() - tt.position(),
                     eng::Rotation::FromToRotation(tt.right(), l.right())});
            }
            controller->Initialize(*driver);
            controller->CloneLimbsToAnimationLimbs();
            controller->InitializePhysics();
            ragdolls.push_back(controller);
        }
        // Let them land, so both benchmarks measure figures in contact with the ground.
        for (int i = 0; i < 100; ++i)
            Frame();
    }

    void Frame() {
        for (StickmanPhysicsController* c : ragdolls) {
            c->UpdateJointsFreqency();
            c->MatchJointsInfo();
            c->MatchJointsWithAnimation();
        }
        engine.RunFrame(kStep);
    }
};

/// The same bodies, shapes and joints in a world of Box2D's own, in the state they have now. A figure's
/// own limbs do not collide with each other, as in the game: each figure gets a group of its own.
std::unique_ptr<b2World> CopyWorld(b2World& source) {
    auto copy = std::make_unique<b2World>(source.GetGravity());
    // The game's drive keeps every figure awake; so must the copy, or it measures sleeping bodies.
    copy->SetAllowSleeping(false);
    std::unordered_map<const b2Body*, const b2Body*> figureOf; // union-find over the joints
    auto find = [&](const b2Body* b) {
        while (figureOf.count(b) && figureOf[b] != b)
            b = figureOf[b];
        return b;
    };
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext())
        figureOf[b] = b;
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext())
        figureOf[find(j->GetBodyA())] = find(j->GetBodyB());
    std::unordered_map<const b2Body*, int16_t> groups;
    std::unordered_map<const b2Body*, b2Body*> bodies;
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        b2Body* c = copy->CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            if (b->GetJointList()) {
                const b2Body* figure = find(b);
                if (!groups.count(figure)) groups[figure] = int16_t(-1 - int(groups.size()));
                fd.filter.groupIndex = groups[figure];
            }
            c->CreateFixture(&fd);
        }
        b2MassData mass;
        b->GetMassData(&mass);
        c->SetMassData(&mass);
        bodies[b] = c;
    }
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_revoluteJoint) continue;
        auto* r = static_cast<b2RevoluteJoint*>(j);
        b2RevoluteJointDef def;
        def.bodyA = bodies[r->GetBodyA()];
        def.bodyB = bodies[r->GetBodyB()];
        def.localAnchorA = r->GetLocalAnchorA();
        def.localAnchorB = r->GetLocalAnchorB();
        def.referenceAngle = r->GetReferenceAngle();
        def.enableLimit = r->IsLimitEnabled();
        def.lowerAngle = r->GetLowerLimit();
        def.upperAngle = r->GetUpperLimit();
        def.enableMotor = r->IsMotorEnabled();
        def.maxMotorTorque = r->GetMaxMotorTorque();
        def.motorSpeed = r->GetMotorSpeed();
        def.collideConnected = r->GetCollideConnected();
        copy->CreateJoint(&def);
    }
    return copy;
}

void BM_GameRagdollStep(benchmark::State& state) {
    Lab lab(int(state.range(0)));
    for (auto _ : state)
        lab.Frame();
    state.counters["bodies"] = double(eng::PhysicsWorld::Of(lab.engine).box2d().GetBodyCount());
}
BENCHMARK(BM_GameRagdollStep)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

/// A hinge of the copy and the angle its drive holds.
struct RawDrive {
    b2RevoluteJoint* joint;
    float target;  // rad, Box2D's joint angle
    float inertia; // kg·m², the two limbs about their centres, 1 / (1/I_a + 1/I_b)
};

std::vector<RawDrive> Drives(b2World& world) {
    auto inverse = [](const b2Body& b) {
        if (b.GetType() != b2_dynamicBody) return 0.0f;
        const float central = b.GetInertia() - b.GetMass() * b2Dot(b.GetLocalCenter(), b.GetLocalCenter());
        return central > 0.0f ? 1.0f / central : 0.0f;
    };
    std::vector<RawDrive> drives;
    for (b2Joint* j = world.GetJointList(); j; j = j->GetNext()) {
        auto* r = static_cast<b2RevoluteJoint*>(j);
        const float sum = inverse(*j->GetBodyA()) + inverse(*j->GetBodyB());
        if (sum > 0.0f) drives.push_back({r, r->GetJointAngle(), 1.0f / sum});
    }
    return drives;
}

/// One implicit PD step per hinge: the speed a spring and damper reach on the two limbs after a step,
/// (I w - dt k C) / (I + dt d + dt² k), handed to the motor with the torque that takes.
void Drive(const std::vector<RawDrive>& drives) {
    for (const RawDrive& d : drives) {
        const float error = d.joint->GetJointAngle() - d.target;
        const float w = d.joint->GetJointSpeed();
        const float reached = (d.inertia * w - kStep * kSpring * error) /
                              (d.inertia + kStep * kDamper + kStep * kStep * kSpring);
        d.joint->EnableMotor(true);
        d.joint->SetMotorSpeed(reached);
        d.joint->SetMaxMotorTorque(d.inertia * std::abs(reached - w) / kStep);
    }
}

void BM_RawBox2DStep(benchmark::State& state) {
    Lab lab(int(state.range(0)));
    eng::PhysicsWorld& physics = eng::PhysicsWorld::Of(lab.engine);
    std::unique_ptr<b2World> world = CopyWorld(physics.box2d());
    const std::vector<RawDrive> drives = Drives(*world);
    for (auto _ : state) {
        Drive(drives);
        world->Step(kStep, physics.velocityIterations, physics.positionIterations);
    }
    state.counters["bodies"] = double(world->GetBodyCount());
}
BENCHMARK(BM_RawBox2DStep)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
