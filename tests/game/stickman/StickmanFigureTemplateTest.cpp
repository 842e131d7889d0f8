#include "tests/game/stickman/StickmanFixture.h"

#include "engine/core/Log.h"

#include "engine/physics/HingeJoint.h"

#include <algorithm>

namespace stickman_testing {
namespace {

// The figure's own state machine has every state and parameter the figure's code plays by name.
TEST(StickmanFigureTemplate, FiguresPlayTheirStateMachineWithEveryNameTheCodeUses) {
    for (const char* figure : {"Stickman/PlayerStickman", "Stickman/EnemyStickman"}) {
        SCOPED_TRACE(figure);
        eng::Log::Clear();
        eng::Engine engine;
        GameLayers::Register();
        eng::SceneObject* source = eng::Resources::Load(figure);
        ASSERT_NE(source, nullptr);
        eng::SceneObject* root = engine.Instantiate(*source, eng::Vec3{}, eng::Rotation{});
        auto* driver = root->GetComponent<StickmanPhysicsAnimation>();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(driver->animationController);
        ASSERT_TRUE(driver->physicsController);
        const eng::SceneObject& twin = driver->animationController->sceneObject();
        const auto* callbacks = twin.GetComponent<StickmanAnimationCallbacks>();
        ASSERT_NE(callbacks, nullptr);
        EXPECT_EQ(callbacks->stickmanPhysicsAnimation.Get(), driver);
        EXPECT_EQ(callbacks->stickmanAnimationController.Get(), driver->animationController.Get());
        EXPECT_EQ(callbacks->stickmanPhysicsController.Get(), driver->physicsController.Get());
        EXPECT_EQ(driver->animationController->animationLimbs.size(), 14u);
        EXPECT_EQ(driver->physicsController->grabLimbs.size(), 2u);

        driver->Initialize();
        const eng::Animator* animator = driver->animationController->animator.Get();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controllerData(), nullptr);
        for (const char* state : {"standing_idle", "run", "jump_from_position_blend", "stunt_stretch_0"})
            EXPECT_TRUE(animator->HasState(state, 0)) << state;
        for (const auto& [value, state] : eng::EnumNames<JointsFrequencyState>::entries)
            EXPECT_TRUE(animator->HasState(state, 1)) << state;
        for (const char* parameter : {"RunSpeed", "JumpFromPositionDirection", "stunt_transition_speed"})
            EXPECT_TRUE(animator->HasParameter(parameter)) << parameter;
        for (int i = 0; i < 100; ++i)
            engine.RunFrame(0.02f);
        for (const eng::LogLine& line : eng::Log::Lines())
            EXPECT_EQ(line.level, eng::LogLevel::Info) << line.text;

        // The two Rock stunts run into each other through their own transition clip.
        StickmanAnimationController& twinController = *driver->animationController;
        twinController.PlayStuntAnimation("stunt_rock_0");
        engine.RunFrame(0.02f);
        twinController.PlayStuntAnimation("stunt_rock_1");
        engine.RunFrame(0.02f);
        EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("stunt_rock_transition_0"));
        EXPECT_FLOAT_EQ(animator->GetFloat("stunt_transition_speed"), 1.0f / 0.3f);
    }
}

// Poses and the copy from the ragdoll set the twin's limbs one after the other in world space: with a
// limb placed before the limb it hangs from, a bent spine would carry the head off its place.
TEST_F(StickmanTest, TwinTakesBentPosesAndTheRagdollsPlacementLimbForLimb) {
    const Stickman s = MakeStickman({0.0f, 5.0f});
    ASSERT_NE(s.twin, nullptr);
    s.animator->SetEnabled(false); // posed by hand
    StickmanSkeletonPoseHolder& poses = *s.twin->posesHolder;

    // Bent well forward at both spine joints, the neck, a shoulder and a knee.
    for (const auto& [limb, angle] : std::vector<std::pair<const char*, float>>{
             {"spine1", -30}, {"spine2", -30}, {"head", -25}, {"rarm1", 240}, {"rleg2", -60}})
        s.TwinLimb(limb).GetLimbTransform()->SetLocalAngle(angle);
    auto placements = [&] {
        std::vector<std::pair<eng::Vec3, float>> out;
        for (const StickmanSkeletonLimb* limb : s.twin->GetSkeletonLimbs())
            out.emplace_back(limb->GetLimbTransform()->position(), limb->GetLimbTransform()->angle());
        return out;
    };
    const auto bent = placements();
    auto expectBack = [&](const char* what) {
        const auto now = placements();
        for (size_t i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(std::string(what) + ": " + s.twin->animationLimbs[i]->GetLimbName());
            EXPECT_LT((now[i].first - bent[i].first).Length(), 1e-4f);
            EXPECT_NEAR(eng::DeltaAngle(now[i].second, bent[i].second), 0.0f, 1e-3f);
        }
    };
    poses.SavePose("bent", *s.twin);
    poses.ApplyPose("default", *s.twin);
    poses.ApplyPose("bent", *s.twin);
    expectBack("pose");

    // Ragdoll onto the twin, twin elsewhere, then the twin back onto the ragdoll, as weapon mode does.
    s.ragdoll->CloneLimbsToAnimationLimbs();
    poses.ApplyPose("default", *s.twin);
    s.ragdoll->CloneAnimationLimbsToPhysicsLimbs(*s.twin);
    expectBack("copy from the ragdoll");
}

/// How far `point` lies outside the middle of what the sprite draws: the axis of a limb's capsule
/// (between the centres of its round ends), the centre of a circle. A hinge inside both its limbs' middles
/// stays covered however far it bends.
float OutsideTheMiddle(const eng::SpriteRenderer& sprite, eng::Vec2 point) {
    const eng::Transform& t = sprite.transform();
    const eng::Vec2 size = sprite.worldSize();
    const float radius = std::min(size.x, size.y) * 0.5f;
    if (sprite.sprite == "circle") return std::max(0.0f, (point - t.position().xy()).Length() - radius);
    const eng::Vec2 along = t.TransformDirection(size.y >= size.x ? eng::Vec2{0, 1} : eng::Vec2{1, 0}) *
                            (std::max(size.x, size.y) * 0.5f - radius);
    const eng::Vec2 a = t.position().xy() - along, b = t.position().xy() + along;
    const float h = std::clamp(eng::Dot(point - a, b - a) / std::max(eng::Dot(b - a, b - a), 1e-9f), 0.0f, 1.0f);
    return (point - (a + (b - a) * h)).Length();
}

// The standing figure has no gaps: every hinge, hips and knees among them, lies inside the drawn middle
// of both its limbs, on the ragdoll and on the twin alike.
TEST_F(StickmanTest, StandingFigureIsDrawnWithoutGapsAtItsHinges) {
    const Stickman s = MakeStickman({0.0f, 2.0f});
    ASSERT_NE(s.ragdoll, nullptr);
    for (const auto& limb : s.ragdoll->physicsLimbs) {
        const eng::HingeJoint* hj = limb->hj.Get();
        if (!hj || !hj->connectedBody) continue;
        const std::string name = limb->GetLimbName();
        const std::string parent =
            hj->connectedBody->sceneObject().GetComponent<StickmanPhysicsLimb>()->GetLimbName();
        SCOPED_TRACE(name + " on " + parent);
        const eng::Vec2 hinge = limb->transform().TransformPoint(eng::Vec3{hj->anchor}).xy();
        EXPECT_LT(OutsideTheMiddle(*limb->spriteRenderer, hinge), 1e-3f);
        EXPECT_LT(OutsideTheMiddle(*s.Limb(parent).spriteRenderer, hinge), 1e-3f);
        const eng::Vec2 twinHinge = s.TwinLimb(name).GetLimbTransform()->position().xy();
        EXPECT_LT(OutsideTheMiddle(*s.TwinLimb(name).spriteRenderer, twinHinge), 1e-3f);
        EXPECT_LT(OutsideTheMiddle(*s.TwinLimb(parent).spriteRenderer, twinHinge), 1e-3f);
    }
}

// A twin template that lists a limb before the limb it hangs from does not load, and says which.
TEST(StickmanFigureTemplate, TwinListingALimbBeforeItsParentIsRefused) {
    eng::Log::Clear();
    eng::Engine engine;
    std::vector<std::string> errors;
    const auto file = eng::Assets::FindResource("Stickman/StickmanAnimation");
    ASSERT_TRUE(file);
    std::optional<eng::Json> twin = eng::ReadJsonFile(*file, errors);
    ASSERT_TRUE(twin);
    ASSERT_NE(eng::BuildObject(engine, *twin, file->string(), errors, nullptr, true), nullptr);
    ASSERT_TRUE(errors.empty()) << errors.front();

    for (eng::Json& component : (*twin)["components"])
        if (component["type"] == "StickmanAnimationController") {
            eng::Json& limbs = component["animationLimbs"];
            ASSERT_EQ(limbs[3], "@spine0/spine1/spine2/head");
            std::swap(limbs[0], limbs[3]); // the head first, the hips after it
        }
    EXPECT_EQ(eng::BuildObject(engine, *twin, "Broken/Twin.json", errors, nullptr, true), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Broken/Twin.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("animationLimbs"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'head' is listed before 'spine1'"), std::string::npos) << errors[0];
}

} // namespace
} // namespace stickman_testing
