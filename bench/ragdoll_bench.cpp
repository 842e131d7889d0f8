// Ragdolls on a ground. BM_GameRagdollStep/N: one physics step of N figures plus each figure's per-frame
// following of its twin (stiffness state, spring and damper copy, joint targets). BM_RawBox2DStep/N: the same
// bodies and joints stepped by Box2D alone, with no game code, so the difference is what the game adds.
//
// Both sides do the same physical work at every N:
// - the copy is made as the figures are dropped, and both sides then run the same untimed steps while the
//   figures land, topple and come to lie still, so both time figures at rest on the ground with their
//   contacts built and warm, not one side's landing against the other side's rest;
// - the copy keeps the world's and every body's settings (sleeping, awake flags, bullets, gravity scale,
//   damping) and the game's filtering: a figure's own limbs never touch each other, figures touch the ground
//   and each other;
// - its hinges are driven every step by the game's own spring drive, written out plainly in the bench loop
//   (the spring, damper and target each hinge holds, the two limbs' inertia for the speed, both sides of the
//   hinge about its anchor for the torque, the least damping, no warm start of the motor), and its limbs spin
//   no faster than the game lets them. The drive's arithmetic thus counts on both sides; a change to the
//   hinge drive belongs in Drive below too, or the two sides part (the counters show it).
// Each case reports the bodies, awake bodies and contacts (all, and touching) after its last step, the
// figures' highest point and their kinetic energy, which read alike on both sides, and `box2d_us`, the time
// Box2D's own step took (its profile), on average per step: the rest of a game step is the game's work.

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kStep = 0.02f;    // s
constexpr float kSpring = 400.0f; // N·m/rad, as HeldTwin
constexpr float kDamper = 40.0f;  // N·m·s/rad
constexpr int kSettleSteps = 400; // 8 s: dropped figures land, stand a while, topple and lie still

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

/// N figures dropped from 1.2-3.2 m onto one ground, after the one frame that builds their bodies, masses and
/// joints.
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
            // Held means held: the twin's own idle clip would move every target a little each frame, which
            // the copy could only follow by playing the clip itself.
            if (auto* animator = twin->GetComponent<eng::Animator>()) animator->SetEnabled(false);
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

    b2World& box2d() { return eng::PhysicsWorld::Of(engine).box2d(); }
};

/// kg·m², about the body's centre of mass.
float CentralInertia(const b2Body& b) {
    return b.GetInertia() - b.GetMass() * b2Dot(b.GetLocalCenter(), b.GetLocalCenter());
}

/// Where a world stands: the same figures doing the same work read the same on both sides.
void ReportWorld(b2World& world, benchmark::State& state) {
    int awake = 0, touching = 0;
    float top = -std::numeric_limits<float>::infinity(), energy = 0.0f;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() != b2_dynamicBody) continue;
        awake += b->IsAwake() ? 1 : 0;
        top = std::max(top, b->GetPosition().y);
        energy += 0.5f * (b->GetMass() * b->GetLinearVelocity().LengthSquared() +
                          CentralInertia(*b) * b->GetAngularVelocity() * b->GetAngularVelocity());
    }
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
        touching += c->IsTouching() ? 1 : 0;
    state.counters["bodies"] = double(world.GetBodyCount());
    state.counters["awake"] = double(awake);
    state.counters["contacts"] = double(world.GetContactCount());
    state.counters["touching"] = double(touching);
    state.counters["top_m"] = double(top);
    state.counters["energy_J"] = double(energy);
}

/// Box2D's own step, from its profile, µs on average per timed step.
void ReportBox2DTime(double totalMs, benchmark::State& state) {
    state.counters["box2d_us"] = benchmark::Counter(totalMs * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_GameRagdollStep(benchmark::State& state) {
    Lab lab(int(state.range(0)));
    for (int i = 0; i < kSettleSteps; ++i)
        lab.Frame();
    double box2dMs = 0.0;
    for (auto _ : state) {
        lab.Frame();
        box2dMs += lab.box2d().GetProfile().step;
    }
    ReportWorld(lab.box2d(), state);
    ReportBox2DTime(box2dMs, state);
}
BENCHMARK(BM_GameRagdollStep)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Arg(300)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// The copy in Box2D alone.

/// Box2D keeps a revolute motor's impulse to itself; the game's drive starts every step from none.
struct MotorImpulse : b2RevoluteJoint {
    static constexpr float b2RevoluteJoint::*of = &MotorImpulse::m_motorImpulse;
};

/// A spring hinge of the copy and what its drive needs.
struct RawDrive {
    b2RevoluteJoint* joint;
    float target;                     // rad, Box2D's joint angle, within the limits
    float spring;                     // N·m/rad
    float damper;                     // N·m·s/rad
    float limbs;                      // kg·m², the two limbs about their centres, 1 / (1/I_a + 1/I_b)
    std::vector<const b2Body*> sideA; // everything jointed to body A without crossing this hinge
    std::vector<const b2Body*> sideB;
};

/// A limb's spin cap, applied before and after each step as the game does.
struct RawSpinCap {
    b2Body* body;
    float most; // rad/s
};

struct RawWorld {
    std::unique_ptr<b2World> world;
    std::vector<RawDrive> drives;
    std::vector<RawSpinCap> caps;
};

/// The bodies reached from `start` over joints other than `cut`; empty when that reaches `far` (a loop).
std::vector<const b2Body*> SideOf(const b2Body* start, const b2Joint* cut, const b2Body* far) {
    std::vector<const b2Body*> side{start}, open{start};
    while (!open.empty()) {
        const b2Body* body = open.back();
        open.pop_back();
        for (const b2JointEdge* e = const_cast<b2Body*>(body)->GetJointList(); e; e = e->next) {
            if (e->joint == cut || std::find(side.begin(), side.end(), e->other) != side.end()) continue;
            if (e->other == far) return {};
            side.push_back(e->other);
            open.push_back(e->other);
        }
    }
    return side;
}

/// Inertia of one side of a hinge turning as one piece about the anchor (infinite when held by a body that
/// does not move).
float SideInertia(const std::vector<const b2Body*>& side, b2Vec2 pivot) {
    float sum = 0.0f;
    for (const b2Body* b : side) {
        if (b->GetType() != b2_dynamicBody) return std::numeric_limits<float>::infinity();
        sum += CentralInertia(*b) + b->GetMass() * (b->GetWorldCenter() - pivot).LengthSquared();
    }
    return sum;
}

/// The same bodies, shapes and joints in a world of Box2D's own, in the state they have now, in the same
/// order, with the world's settings. A figure's own limbs do not collide with each other, as in the game:
/// each figure gets a group of its own. The drives take each hinge's spring, damper and target from the
/// game's hinge, which the held twin keeps the same every frame.
RawWorld CopyWorld(b2World& source) {
    RawWorld raw;
    raw.world = std::make_unique<b2World>(source.GetGravity());
    b2World& copy = *raw.world;
    copy.SetAllowSleeping(source.GetAllowSleeping());
    copy.SetWarmStarting(source.GetWarmStarting());
    copy.SetContinuousPhysics(source.GetContinuousPhysics());
    copy.SetSubStepping(source.GetSubStepping());
    copy.SetAutoClearForces(source.GetAutoClearForces());

    std::unordered_map<const b2Body*, const b2Body*> figureOf; // union-find over the joints
    auto find = [&](const b2Body* b) {
        while (figureOf[b] != b)
            b = figureOf[b];
        return b;
    };
    // Box2D lists the newest first; building from the oldest keeps the order, and with it the solver's.
    std::vector<b2Body*> sourceBodies;
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext())
        sourceBodies.insert(sourceBodies.begin(), b);
    std::vector<b2Joint*> sourceJoints;
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext())
        sourceJoints.insert(sourceJoints.begin(), j);
    for (const b2Body* b : sourceBodies)
        figureOf[b] = b;
    for (b2Joint* j : sourceJoints)
        figureOf[find(j->GetBodyA())] = find(j->GetBodyB());

    std::unordered_map<const b2Body*, int16_t> groups;
    std::unordered_map<const b2Body*, b2Body*> bodies;
    for (b2Body* b : sourceBodies) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.allowSleep = b->IsSleepingAllowed();
        def.awake = b->IsAwake();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.gravityScale = b->GetGravityScale();
        b2Body* c = copy.CreateBody(&def);
        std::vector<b2Fixture*> fixtures;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            fixtures.insert(fixtures.begin(), f);
        for (const b2Fixture* f : fixtures) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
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
        const auto* record = reinterpret_cast<const eng::PhysicsBody*>(b->GetUserData().pointer);
        if (record && record->rigidBody && def.type == b2_dynamicBody)
            raw.caps.push_back({c, std::max(0.0f, record->rigidBody->maxAngularVelocity.get()) * eng::kDeg2Rad});
    }

    for (b2Joint* j : sourceJoints) {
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
        auto* made = static_cast<b2RevoluteJoint*>(copy.CreateJoint(&def));

        const auto* hinge = dynamic_cast<const eng::HingeJoint*>(
            reinterpret_cast<const eng::Joint*>(j->GetUserData().pointer));
        if (!hinge || !hinge->useSpring || hinge->useMotor) continue;
        float target = hinge->spring.targetPosition * eng::kDeg2Rad * (hinge->axis.z < 0.0f ? -1.0f : 1.0f);
        if (r->IsLimitEnabled()) target = std::clamp(target, r->GetLowerLimit(), r->GetUpperLimit());
        auto inverse = [](const b2Body& b) {
            const float central = CentralInertia(b);
            return b.GetType() == b2_dynamicBody && central > 0.0f ? 1.0f / central : 0.0f;
        };
        const float sum = inverse(*def.bodyA) + inverse(*def.bodyB);
        raw.drives.push_back({made,
                              target,
                              std::max(0.0f, hinge->spring.spring),
                              std::max(0.0f, hinge->spring.damper),
                              sum > 0.0f ? 1.0f / sum : 0.0f,
                              {},
                              {}});
    }
    // The sides once every joint of the copy is there.
    for (RawDrive& d : raw.drives) {
        d.sideA = SideOf(d.joint->GetBodyA(), d.joint, d.joint->GetBodyB());
        d.sideB = d.sideA.empty() ? std::vector<const b2Body*>{}
                                  : SideOf(d.joint->GetBodyB(), d.joint, d.joint->GetBodyA());
        if (d.sideB.empty()) { // jointed round in a loop: the two bodies alone
            d.sideA = {d.joint->GetBodyA()};
            d.sideB = {d.joint->GetBodyB()};
        }
    }
    return raw;
}

/// The least damping ratio a drive counts with, on both sides of its hinge.
constexpr float kMinDampingRatio = 0.5f;

/// One implicit PD step per hinge: for error C and relative speed w, a spring k and damper d turning an
/// inertia I reach (I w - dt k C) / (I + dt d + dt² k) after a step. The motor drives the hinge to that speed
/// for the two limbs (a spring stiffer than a step can follow on them counts as the stiffest one that can,
/// critically damped), with the torque that speed takes for both sides about the anchor, and at least the
/// plain spring's k·C. The damper counts at least as kMinDampingRatio of critical for both sides.
void Drive(const std::vector<RawDrive>& drives) {
    for (const RawDrive& d : drives) {
        const b2Vec2 pivot = d.joint->GetAnchorB();
        const float ia = SideInertia(d.sideA, pivot), ib = SideInertia(d.sideB, pivot);
        const float inverse = (std::isinf(ia) ? 0.0f : 1.0f / ia) + (std::isinf(ib) ? 0.0f : 1.0f / ib);
        const float whole = std::max(d.limbs, inverse > 0.0f ? 1.0f / inverse : 0.0f);
        const float k = d.spring;
        const float c = std::max(d.damper, 2.0f * kMinDampingRatio * std::sqrt(k * whole));
        if (!(d.limbs > 0.0f) || (k == 0.0f && c == 0.0f)) {
            d.joint->EnableMotor(false);
            continue;
        }
        const float followable = (d.limbs + kStep * c) / (kStep * kStep);
        const float kLimbs = std::min(k, followable);
        const float cLimbs = k > followable ? std::max(c, 2.0f * std::sqrt(kLimbs * d.limbs)) : c;
        const float error = d.joint->GetJointAngle() - d.target;
        const float w = d.joint->GetJointSpeed();
        auto reached = [&](float inertia, float stiffness, float damping) {
            return (inertia * w - kStep * stiffness * error) /
                   (inertia + kStep * damping + kStep * kStep * stiffness);
        };
        d.joint->*MotorImpulse::of = 0.0f;
        d.joint->EnableMotor(true);
        d.joint->SetMotorSpeed(reached(d.limbs, kLimbs, cLimbs));
        d.joint->SetMaxMotorTorque(
            std::max(whole * std::abs(reached(whole, k, c) - w) / kStep, k * std::abs(error)));
    }
}

void CapSpin(const std::vector<RawSpinCap>& caps) {
    for (const RawSpinCap& c : caps)
        if (std::abs(c.body->GetAngularVelocity()) > c.most)
            c.body->SetAngularVelocity(std::copysign(c.most, c.body->GetAngularVelocity()));
}

void RawStep(RawWorld& raw, int velocityIterations, int positionIterations) {
    CapSpin(raw.caps);
    Drive(raw.drives);
    raw.world->Step(kStep, velocityIterations, positionIterations);
    CapSpin(raw.caps);
}

void BM_RawBox2DStep(benchmark::State& state) {
    Lab lab(int(state.range(0)));
    const eng::PhysicsWorld& physics = eng::PhysicsWorld::Of(lab.engine);
    RawWorld raw = CopyWorld(lab.box2d());
    for (int i = 0; i < kSettleSteps; ++i)
        RawStep(raw, physics.velocityIterations, physics.positionIterations);
    double box2dMs = 0.0;
    for (auto _ : state) {
        RawStep(raw, physics.velocityIterations, physics.positionIterations);
        box2dMs += raw.world->GetProfile().step;
    }
    ReportWorld(*raw.world, state);
    ReportBox2DTime(box2dMs, state);
}
BENCHMARK(BM_RawBox2DStep)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
