#pragma once

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/StickmanAnimationCallbacks.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace stickman_testing {

/// A small stand-in for the figure's state machine with every name the figure's code plays: motion
/// layer 0 ("run" walks the twin forward at 2 m/s; "stunt_rock_transition" leads into "stunt_rock_1";
/// the jump blend ends in the take-off event) and stiffness layer 1, whose clips hold every limb's
/// spring at 100 × (state + 1) N·m/rad and damper at state + 1 N·m·s/rad.
inline std::shared_ptr<eng::AnimatorController> MakeTestAnimatorController() {
    using eng::AnimationClip;
    using eng::ClipProperty;
    using eng::Curve;
    auto pose = [](const std::string& name, float spine1Angle, float length = 1.0f, bool loop = false) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = name;
        clip->length = length;
        clip->loop = loop;
        clip->AddCurve("spine0/spine1", ClipProperty::Angle, Curve::Constant(0.0f, length, spine1Angle));
        return clip;
    };
    auto c = std::make_shared<eng::AnimatorController>();
    c->name = "test figure";
    c->AddParameter("RunSpeed", eng::AnimatorParameterType::Float).defaultFloat = 1.0f;
    c->AddParameter("JumpFromPositionDirection", eng::AnimatorParameterType::Float);
    c->AddParameter("stunt_transition_speed", eng::AnimatorParameterType::Float).defaultFloat = 1.0f;
    c->AddLayer("Motion");
    c->layers[0].defaultState = "standing_idle";
    c->AddState(0, "standing_idle", pose("standing_idle", 0.0f, 1.0f, true));
    auto run = pose("run", 0.0f, 1.0f, true);
    run->AddCurve("", ClipProperty::MotionX, Curve::Linear(0.0f, 0.0f, 1.0f, 2.0f));
    c->AddState(0, "run", run).speedParameter = "RunSpeed";
    auto jumpUp = pose("jump_up", -10.0f, 0.6f);
    jumpUp->AddEvent(0.6f, "JumpFinalAnimationEvent");
    auto jumpRight = pose("jump_right", -30.0f, 0.6f);
    jumpRight->AddEvent(0.6f, "JumpFinalAnimationEvent");
    eng::AnimatorState& jump = c->AddState(0, "jump_from_position_blend", nullptr);
    jump.blendTree.parameter = "JumpFromPositionDirection";
    jump.blendTree.children = {{0.0f, jumpUp}, {1.0f, jumpRight}};
    c->AddState(0, "stunt_stretch_0", pose("stunt_stretch_0", 5.0f, 1.0f, true));
    for (const char* stunt : {"stunt_rock_0", "stunt_rock_1", "stunt_flip_0"})
        c->AddState(0, stunt, pose(stunt, -20.0f)).speedParameter = "stunt_transition_speed";
    c->AddState(0, "stunt_rock_transition", pose("stunt_rock_transition", -40.0f, 0.2f)).speedParameter =
        "stunt_transition_speed";
    c->AddState(0, "enemy_shock_0", pose("enemy_shock_0", 10.0f));
    eng::AnimatorTransition& after = c->AddTransition(0, "stunt_rock_transition", "stunt_rock_1");
    after.hasExitTime = true;
    after.exitTime = 1.0f;

    c->AddLayer("Joints");
    for (size_t i = 0; i < eng::EnumNames<JointsFrequencyState>::entries.size(); ++i) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = eng::EnumNames<JointsFrequencyState>::entries[i].second;
        clip->loop = true;
        for (const char* path :
             {"spine0", "spine0/spine1", "spine0/spine1/spine2", "spine0/spine1/spine2/head",
              "spine0/spine1/spine2/rarm1", "spine0/spine1/spine2/rarm1/rarm2", "spine0/spine1/spine2/larm1",
              "spine0/spine1/spine2/larm1/larm2", "rleg1", "rleg1/rleg2", "rleg1/rleg2/rleg3", "lleg1",
              "lleg1/lleg2", "lleg1/lleg2/lleg3"}) {
            clip->AddFloatCurve(path, "StickmanAnimationLimb", "spring",
                                Curve::Constant(0.0f, 1.0f, 100.0f * float(i + 1)));
            clip->AddFloatCurve(path, "StickmanAnimationLimb", "damper",
                                Curve::Constant(0.0f, 1.0f, float(i + 1)));
        }
        c->AddState(1, clip->name, clip);
    }
    c->layers[1].defaultState = "default_joint";

    std::vector<std::string> errors;
    eng::ReadContext ctx;
    ctx.errors = &errors;
    EXPECT_TRUE(c->Link(ctx)) << (errors.empty() ? "" : errors.front());
    return c;
}

/// A whole figure from its template, initialized by its driver the way its owner does it.
struct Stickman {
    eng::SceneObject* root = nullptr;
    StickmanPhysicsAnimation* driver = nullptr;
    StickmanAnimationController* twin = nullptr;
    StickmanAnimationCallbacks* callbacks = nullptr;
    StickmanPhysicsController* ragdoll = nullptr;
    eng::Animator* animator = nullptr;

    StickmanPhysicsLimb& Limb(std::string_view name) const {
        return *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, name);
    }
    StickmanAnimationLimb& TwinLimb(std::string_view name) const {
        return *static_cast<StickmanAnimationLimb*>(
            StickmanSkeletonUtils::GetSkeletonAnimationLimb(*twin, name));
    }
};

/// A hand-posed twin that drives a ragdoll: its limbs are the animation template's, its stiffness one
/// pair of numbers, and it records the stiffness clips asked for.
class TwinDriver : public eng::Component, public IStickmanPhysicsAnimation, public IStickmanSkeletonHolder {
    FLIPFALL_COMPONENT(TwinDriver, eng::Component)
public:
    std::vector<eng::Ref<StickmanSkeletonLimb>> limbs;
    StickmanPoseConvertionInfoGroup group;
    float spring = 200.0f;           // N·m/rad
    float damper = 4.0f;             // N·m·s/rad
    std::vector<std::string> played; // stiffness states, in order

    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return limbs; }
    const IStickmanSkeletonHolder* GetAnimationSkeleton() const override { return this; }
    const StickmanPoseConvertionInfoGroup& GetInitializationConvertionGroup() const override { return group; }
    bool GetAnimationLimbSpring(const StickmanSkeletonLimb&, float& s, float& d) const override {
        s = spring;
        d = damper;
        return true;
    }
    /// Jumps to the stiffness the twin's clip of that state would reach at the end of its cross-fade.
    void PlayJointsFrequencyAnimation(std::string_view state, float) override {
        played.emplace_back(state);
        static constexpr std::array<std::array<float, 2>, 8> kStiffness{
            {{20, 1}, {40, 1.5f}, {80, 2}, {120, 3}, {200, 4}, {400, 6}, {800, 10}, {1500, 15}}};
        for (size_t i = 0; i < kStiffness.size(); ++i)
            if (eng::EnumNames<JointsFrequencyState>::entries[i].second == state) {
                spring = kStiffness[i][0];
                damper = kStiffness[i][1];
            }
    }

    eng::Transform& Limb(std::string_view name) const {
        return *StickmanSkeletonUtils::GetSkeletonLimb(limbs, name)->GetLimbTransform();
    }
};

/// The figure templates instantiated and tied together the way the figure's driver does it.
struct Figure {
    StickmanPhysicsController* controller = nullptr;
    TwinDriver* twin = nullptr;
    StickmanSkeletonPoseHolder* poses = nullptr;

    StickmanPhysicsLimb& Limb(std::string_view name) const {
        return *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*controller, name);
    }
};

class StickmanTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::Clear();
        GameLayers::Register();
        SetStep(0.02f);
        world().SetGravity({0.0f, -9.81f});
    }

    eng::PhysicsWorld& world() { return eng::PhysicsWorld::Of(engine); }

    void SetStep(float dt) {
        step = dt;
        engine.time().SetFixedDeltaTime(dt);
    }
    /// Frames of one physics step each.
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(step);
    }

    eng::SceneObject& Object(const std::string& name, eng::Vec2 position, int layer = 0) {
        eng::SceneObject& o = engine.CreateObject(name);
        o.transform().SetPosition(eng::Vec3{position});
        o.SetLayer(layer);
        return o;
    }
    eng::BoxCollider& StaticBox(const std::string& name, eng::Vec2 center, eng::Vec2 size,
                                int layer = GameLayers::ground) {
        auto* box = Object(name, center, layer).AddComponent<eng::BoxCollider>();
        box->size = size;
        return *box;
    }

    /// The physics template (and its twin) at `position`, initialized against the twin in the twin's
    /// "default" pose, then placed at rest onto the twin's scene pose, which `poseTwin` may bend.
    Figure MakeFigure(eng::Vec2 position,
                      const std::string& physicsTemplate = "Stickman/PlayerStickmanPhysics",
                      const std::function<void(TwinDriver&)>& poseTwin = nullptr) {
        Figure f;
        eng::SceneObject* physicsSource = eng::Resources::Load(physicsTemplate);
        eng::SceneObject* twinSource = eng::Resources::Load("Stickman/StickmanAnimation");
        EXPECT_NE(physicsSource, nullptr);
        EXPECT_NE(twinSource, nullptr);
        if (!physicsSource || !twinSource) return f;
        eng::SceneObject* ragdoll = engine.Instantiate(*physicsSource, eng::Vec3{position}, eng::Rotation{});
        eng::SceneObject* twin = engine.Instantiate(*twinSource, eng::Vec3{position}, eng::Rotation{});
        f.controller = ragdoll->GetComponent<StickmanPhysicsController>();
        f.poses = twin->GetComponent<StickmanSkeletonPoseHolder>();
        // These figures are posed by hand: the twin's own state machine stays still.
        if (auto* animator = twin->GetComponent<eng::Animator>()) animator->SetEnabled(false);
        f.twin = twin->AddComponent<TwinDriver>();
        f.twin->played.reserve(256);
        std::vector<StickmanSkeletonLimb*> limbs;
        twin->GetComponentsInChildren(limbs);
        for (StickmanSkeletonLimb* l : limbs)
            f.twin->limbs.emplace_back(l);
        if (poseTwin) poseTwin(*f.twin);

        f.poses->SavePose("[initializationPose]", *f.twin);
        f.poses->ApplyPose("default", *f.twin);
        for (StickmanSkeletonLimb* t : f.twin->GetSkeletonLimbs()) {
            const eng::Transform& l = *f.Limb(t->GetLimbName()).GetLimbTransform();
            const eng::Transform& tt = *t->GetLimbTransform();
            f.twin->group.convertionInfos.push_back({t->GetLimbName(), l.position() - tt.position(),
                                                     eng::Rotation::FromToRotation(tt.right(), l.right())});
        }
        f.controller->Initialize(*f.twin);
        f.poses->ApplyPose("[initializationPose]", *f.twin);
        f.controller->CloneLimbsToAnimationLimbs();
        f.controller->InitializePhysics();
        return f;
    }

    /// A whole figure template at `position`, playing the test state machine, initialized, and then
    /// made what its owner makes it on creation: ragdoll hidden and kinematic.
    Stickman MakeStickman(eng::Vec2 position, const std::string& figureTemplate = "Stickman/PlayerStickman") {
        Stickman s;
        eng::SceneObject* source = eng::Resources::Load(figureTemplate);
        EXPECT_NE(source, nullptr);
        if (!source) return s;
        s.root = engine.Instantiate(*source, eng::Vec3{position}, eng::Rotation{});
        s.driver = s.root->GetComponent<StickmanPhysicsAnimation>();
        s.twin = s.driver->animationController.Get();
        s.ragdoll = s.driver->physicsController.Get();
        s.callbacks = s.twin->sceneObject().GetComponent<StickmanAnimationCallbacks>();
        s.animator = s.twin->sceneObject().GetComponent<eng::Animator>();
        s.animator->SetController(MakeTestAnimatorController());
        s.driver->Initialize();
        s.ragdoll->OnCheckpointReset();
        s.ragdoll->ShowAllGraphics(false);
        return s;
    }

    /// One frame of following, the way the figure's driver runs it.
    static void Follow(const Figure& f) {
        f.controller->UpdateJointsFreqency();
        f.controller->MatchJointsInfo();
        f.controller->MatchJointsWithAnimation();
    }

    eng::Engine engine;
    float step = 0.02f;
};

} // namespace stickman_testing
