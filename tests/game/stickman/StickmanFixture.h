#pragma once

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace stickman_testing {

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
