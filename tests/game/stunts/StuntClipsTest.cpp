// The figure's clips and state machine, played by the real controller on a whole figure from its
// template: the names the game's code plays, how long each stunt lasts and what follows it, the shape
// of each stunt as the ragdoll's hinges read it, the run's own motion and the stiffness ladder; and the
// stunt lab, where a ragdoll performs them after a run jump.

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/HingeJoint.h"
#include "game/core/GameData.h"
#include "game/stickman/GameLayers.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanAnimationLimb.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonUtils.h"
#include "game/stickman/StuntLab.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

/// Counts the take-off events the jump clips send to the twin.
class JumpEventCounter : public eng::Component {
    FLIPFALL_COMPONENT(JumpEventCounter, eng::Component)
public:
    int calls = 0;
    std::vector<double> at; // normalized time of the jump state at each call

    static void Describe(eng::TypeBuilder<JumpEventCounter>& t) {
        t.Operation("JumpFinalAnimationEvent", &JumpEventCounter::OnJumpFinal);
    }

private:
    void OnJumpFinal() {
        ++calls;
        if (const auto* animator = sceneObject().GetComponent<eng::Animator>())
            at.push_back(animator->GetCurrentStateInfo(0).normalizedTime);
    }
};

FLIPFALL_REGISTER_COMPONENT(JumpEventCounter);

constexpr const char* kController = "Animations/Stickman/StickmanAnimator";
constexpr int kMotion = 0;
constexpr int kStiffness = 1;
constexpr float kFrame = 0.02f; // s

/// Hinge targets of the ragdoll's driven joints, degrees, by limb name.
using JointAngles = std::map<std::string, float>;

std::vector<std::string> StuntNames() {
    std::vector<std::string> names;
    for (const StuntInfo& stunt : GameData::GetStuntsInfo())
        if (!stunt.technicalStuntName.empty()) names.push_back(stunt.technicalStuntName);
    return names;
}

float MaxDifference(const JointAngles& a, const JointAngles& b) {
    float worst = 0.0f;
    for (const auto& [name, angle] : a)
        worst = std::max(worst, std::abs(eng::DeltaAngle(angle, b.at(name))));
    return worst;
}

class StuntClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::Clear();
        GameLayers::Register();
        eng::SceneObject* source = eng::Resources::Load("Stickman/PlayerStickman");
        ASSERT_NE(source, nullptr);
        eng::SceneObject* root = engine.Instantiate(*source, eng::Vec3{0.0f, 10.0f, 0.0f}, eng::Rotation{});
        driver = root->GetComponent<StickmanPhysicsAnimation>();
        ASSERT_NE(driver, nullptr);
        twin = driver->animationController.Get();
        ragdoll = driver->physicsController.Get();
        ASSERT_TRUE(twin && ragdoll);
        animator = twin->sceneObject().GetComponent<eng::Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_EQ(animator->controller, kController);
        // Played by hand here, one step at a time.
        animator->SetEnabled(false);
        counter = twin->sceneObject().AddComponent<JumpEventCounter>();
        driver->Initialize();
        ASSERT_NE(animator->controllerData(), nullptr) << "the controller did not load";
    }

    /// The pose of `state` at `normalizedTime`, as the ragdoll's hinges are asked to take it.
    JointAngles PoseOf(const std::string& state, float normalizedTime) {
        animator->Play(state, kMotion, normalizedTime);
        animator->Update(0.0f);
        return Targets();
    }

    JointAngles Targets() {
        ragdoll->MatchJointsWithAnimation();
        JointAngles angles;
        for (const auto& limb : ragdoll->physicsLimbs)
            if (limb->physicsLimbType == PhysicsLimbType::child && limb->hj)
                angles[limb->GetLimbName()] = limb->hj->spring.targetPosition;
        return angles;
    }

    float DurationOf(const std::string& state) {
        animator->Play(state, kMotion);
        const eng::AnimatorStateInfo info = animator->GetCurrentStateInfo(kMotion);
        return info.speed > 0.0f ? info.length / info.speed : INFINITY;
    }

    void Run(float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i)
            animator->Update(kFrame);
    }

    StickmanAnimationLimb& TwinLimb(const char* name) const {
        return *static_cast<StickmanAnimationLimb*>(
            StickmanSkeletonUtils::GetSkeletonAnimationLimb(*twin, name));
    }

    eng::Engine engine;
    StickmanPhysicsAnimation* driver = nullptr;
    StickmanAnimationController* twin = nullptr;
    StickmanPhysicsController* ragdoll = nullptr;
    eng::Animator* animator = nullptr;
    JumpEventCounter* counter = nullptr;
};

TEST_F(StuntClipsTest, EveryNameTheGamePlaysExistsOnItsLayerAndBindsToTheTwin) {
    std::vector<std::string> motion = {"standing_idle",   "run",           "jump_from_position_blend",
                                       "stunt_stretch_0", "enemy_shock_0", "enemy_idle_0",
                                       "enemy_idle_1",    "enemy_idle_2",  "stunt_rock_transition_0"};
    for (const std::string& stunt : StuntNames())
        motion.push_back(stunt);
    EXPECT_EQ(StuntNames().size(), 18u);
    for (const std::string& name : motion)
        EXPECT_TRUE(animator->HasState(name, kMotion)) << name;
    for (const auto& [value, name] : eng::EnumNames<JointsFrequencyState>::entries)
        EXPECT_TRUE(animator->HasState(name, kStiffness)) << name;
    for (const char* parameter : {"RunSpeed", "JumpFromPositionDirection", "stunt_transition_speed"}) {
        EXPECT_TRUE(animator->HasParameter(parameter)) << parameter;
        animator->SetFloat(parameter, animator->GetFloat(parameter)); // a warning unless it is a float
    }
    EXPECT_EQ(animator->GetCurrentStateInfo(kMotion).name, "standing_idle");

    // Every clip of every state, once: each curve finds its limb and its float field.
    for (const std::string& name : motion) {
        animator->Play(name, kMotion);
        animator->Update(kFrame);
    }
    for (const auto& [value, name] : eng::EnumNames<JointsFrequencyState>::entries) {
        animator->Play(name, kStiffness);
        animator->Update(kFrame);
    }
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_LT(int(line.level), int(eng::LogLevel::Warning)) << line.text;
}

TEST_F(StuntClipsTest, EachStuntLastsAtMostASecondAndAHalfAndOpensBackIntoTheStretch) {
    for (const std::string& stunt : StuntNames()) {
        SCOPED_TRACE(stunt);
        const float seconds = DurationOf(stunt);
        EXPECT_GE(seconds, 0.6f);
        EXPECT_LE(seconds, 1.5f);
        Run(seconds + 0.5f);
        // The stretch holds until the next move; every other stunt has handed over to it.
        EXPECT_EQ(animator->GetCurrentStateInfo(kMotion).name, "stunt_stretch_0");
        EXPECT_FALSE(animator->IsInTransition(kMotion));
    }
}

TEST_F(StuntClipsTest, EachStuntIsItsOwnShapeWithinTheHingesReach) {
    const JointAngles stretch = PoseOf("stunt_stretch_0", 1.0f);
    std::map<std::string, JointAngles> middles;
    for (const std::string& stunt : StuntNames()) {
        SCOPED_TRACE(stunt);
        for (const float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const JointAngles pose = PoseOf(stunt, t);
            for (const auto& limb : ragdoll->physicsLimbs) {
                if (!pose.contains(limb->GetLimbName())) continue;
                const eng::JointLimits& limits = limb->hj->limits;
                const float target = pose.at(limb->GetLimbName());
                EXPECT_GE(target, limits.min - 0.5f) << limb->GetLimbName() << " at " << t;
                EXPECT_LE(target, limits.max + 0.5f) << limb->GetLimbName() << " at " << t;
            }
        }
        middles[stunt] = PoseOf(stunt, 0.5f);
        if (stunt != "stunt_stretch_0") {
            EXPECT_GE(MaxDifference(middles[stunt], stretch), 30.0f);
        }
    }
    // No two stunts look alike half-way through.
    for (auto a = middles.begin(); a != middles.end(); ++a)
        for (auto b = std::next(a); b != middles.end(); ++b)
            EXPECT_GE(MaxDifference(a->second, b->second), 25.0f) << a->first << " and " << b->first;
}

TEST_F(StuntClipsTest, StunnedThrashesHarderThanAnyOtherStunt) {
    // Mean speed of the hinge targets over the stunt, degrees per second summed over the joints.
    auto thrash = [&](const std::string& stunt) {
        const float seconds = DurationOf(stunt);
        JointAngles last = PoseOf(stunt, 0.0f);
        double travelled = 0.0;
        constexpr int kSamples = 150;
        for (int i = 1; i <= kSamples; ++i) {
            const JointAngles now = PoseOf(stunt, float(i) / kSamples);
            for (const auto& [name, angle] : now)
                travelled += std::abs(eng::DeltaAngle(last.at(name), angle));
            last = now;
        }
        return travelled / seconds;
    };
    const double stunned = thrash("stunt_stunned_0");
    for (const std::string& stunt : StuntNames())
        if (stunt != "stunt_stunned_0") {
            EXPECT_GT(stunned, 2.0 * thrash(stunt)) << stunt;
        }
}

TEST_F(StuntClipsTest, RunCarriesTheTwinForwardAtItsSpeedWithTheFeetOnTheGround) {
    eng::Transform& root = twin->transform();
    auto lowestFoot = [&] {
        float lowest = INFINITY;
        for (const char* foot : {"rleg3", "lleg3"}) {
            const eng::Transform& t = *TwinLimb(foot).GetLimbTransform();
            lowest = std::min({lowest, t.position().y, t.TransformPoint(eng::Vec3{0.2f, 0.0f, 0.0f}).y});
        }
        return lowest;
    };
    animator->Play("standing_idle", kMotion);
    animator->Update(0.0f);
    const float ground = lowestFoot();
    for (const float speed : {1.0f, 1.5f}) {
        SCOPED_TRACE(speed);
        animator->SetFloat("RunSpeed", speed);
        animator->Play("run", kMotion);
        animator->Update(0.0f);
        const eng::Vec3 start = root.localPosition();
        float worstFoot = 0.0f;
        for (int i = 0; i < 50; ++i) {
            animator->Update(kFrame);
            worstFoot = std::max(worstFoot, std::abs(lowestFoot() - ground));
        }
        // 4 m/s at speed 1: 2.4 m a loop of 0.6 s.
        EXPECT_NEAR(root.localPosition().x - start.x, 4.0f * speed, 0.05f);
        EXPECT_FLOAT_EQ(root.localPosition().y, start.y);
        EXPECT_LT(worstFoot, 0.03f); // m: the lower foot stays on the ground line
    }
    // Nothing else walks: a stunt, the stretch and the idles leave the root where it is.
    for (const char* state : {"standing_idle", "stunt_stretch_0", "stunt_flip_0", "enemy_idle_2"}) {
        animator->Play(state, kMotion);
        const eng::Vec3 before = root.localPosition();
        Run(1.0f);
        EXPECT_EQ(root.localPosition().x, before.x) << state;
    }
}

TEST_F(StuntClipsTest, JumpFromPositionSendsOneTakeOffAtItsEndInEveryDirection) {
    for (const float direction : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(direction);
        counter->calls = 0;
        counter->at.clear();
        animator->SetFloat("JumpFromPositionDirection", direction);
        animator->Play("jump_from_position_blend", kMotion);
        Run(0.6f);
        EXPECT_EQ(counter->calls, 0);
        Run(1.0f);
        ASSERT_EQ(counter->calls, 1);
        EXPECT_GE(counter->at[0], 0.99);
    }
    // The leaning jump leaves the twin leaning right, the upright one upright.
    auto lean = [&](float direction) {
        animator->SetFloat("JumpFromPositionDirection", direction);
        animator->Play("jump_from_position_blend", kMotion, 1.0f);
        animator->Update(0.0f);
        return TwinLimb("spine0").GetLimbTransform()->localAngle();
    };
    EXPECT_NEAR(lean(0.0f), 90.0f, 5.0f);
    EXPECT_LT(lean(1.0f), 50.0f);
}

TEST_F(StuntClipsTest, RockTransitionLastsTheTransitionTimeThenPlaysRockTwo) {
    for (const float transitionTime : {0.35f, 0.2f}) {
        SCOPED_TRACE(transitionTime);
        animator->SetFloat("stunt_transition_speed", 1.0f / transitionTime);
        animator->Play("stunt_rock_transition_0", kMotion);
        Run(transitionTime - 2 * kFrame);
        EXPECT_EQ(animator->GetCurrentStateInfo(kMotion).name, "stunt_rock_transition_0");
        Run(3 * kFrame);
        EXPECT_EQ(animator->GetCurrentStateInfo(kMotion).name, "stunt_rock_1");
    }
    // It leaves from where Rock 1 stands and lands where Rock 2 starts.
    EXPECT_LT(MaxDifference(PoseOf("stunt_rock_transition_0", 0.0f), PoseOf("stunt_rock_0", 0.0f)), 0.5f);
    EXPECT_LT(MaxDifference(PoseOf("stunt_rock_transition_0", 1.0f), PoseOf("stunt_rock_1", 0.0f)), 0.5f);
}

TEST_F(StuntClipsTest, StiffnessClipsRiseFromWeakestToStrongestWithLightDampers) {
    std::map<std::string, float> lastSpring;
    for (const auto& [value, name] : eng::EnumNames<JointsFrequencyState>::entries) {
        SCOPED_TRACE(name);
        animator->Play(name, kStiffness);
        animator->Update(0.0f);
        for (const StickmanSkeletonLimb* l : twin->GetSkeletonLimbs()) {
            const auto& limb = *static_cast<const StickmanAnimationLimb*>(l);
            SCOPED_TRACE(limb.GetLimbName());
            EXPECT_GT(limb.spring, lastSpring[limb.GetLimbName()]);
            // Light enough not to lag a stunt's pose by a tenth of a second; the drive's own least
            // damping keeps a held pose from ringing whatever the damper (the ragdoll's stiffness table).
            EXPECT_GT(limb.damper, 0.0f);
            EXPECT_LE(limb.damper, 0.05f * limb.spring);
            lastSpring[limb.GetLimbName()] = limb.spring;
        }
    }
    // The loosest no longer holds a thigh against its own weight; the stiffest is a good deal stiffer
    // than the templates' own hinges.
    const float templateThigh =
        StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "rleg1")->hj->spring.spring;
    animator->Play("weak_3_joint", kStiffness);
    animator->Update(0.0f);
    EXPECT_LT(TwinLimb("rleg1").spring, 20.0f);
    animator->Play("strong_2_joint", kStiffness);
    animator->Update(0.0f);
    EXPECT_GT(TwinLimb("rleg1").spring, 3.0f * templateThigh);
}

/// The lab scene, loaded into `engine` with a clear log; none if it does not load.
StuntLab* LoadStuntLab(eng::Engine& engine) {
    eng::Log::Clear();
    eng::InstallSceneLoader(engine);
    GameLayers::Register();
    return engine.LoadSceneNow("StuntLab") ? engine.FindComponent<StuntLab>(true) : nullptr;
}

TEST(StuntLab, FlipFromTheRunJumpTucksTheRagdollAndTheReportListsIt) {
    eng::Engine engine;
    StuntLab* lab = LoadStuntLab(engine);
    ASSERT_NE(lab, nullptr);
    lab->stunts = {"stunt_stretch_0", "stunt_flip_0"};
    for (int i = 0; i < 600 && !lab->finished(); ++i)
        engine.RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(lab->finished());
    ASSERT_EQ(lab->results.size(), 2u);
    for (const StuntLabResult& r : lab->results) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.landed); // the whole stunt happened in the air
        EXPECT_TRUE(std::isfinite(r.maxTrackingError) && std::isfinite(r.rmsTrackingError));
    }
    // Held, the stretch stays close to itself; the flip folds the ragdoll into its tuck, and it keeps up.
    EXPECT_LT(lab->results[0].maxShapeChange, 70.0f);
    EXPECT_GT(lab->results[1].maxShapeChange, 120.0f);
    EXPECT_LT(lab->results[1].rmsTrackingError, 40.0f);

    nlohmann::ordered_json report;
    lab->WriteReport(report);
    ASSERT_EQ(report["stunts"].size(), 2u);
    EXPECT_EQ(report["stunts"][1]["name"], "stunt_flip_0");
    for (const char* key : {"maxTrackingError", "maxShapeChange"})
        EXPECT_TRUE(report["stunts"][1].contains(key)) << key;
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
}

// Every stunt of the table from the same run jump, in the air from start to end: the ragdoll really
// takes each shape (at least 77 degrees from the stretch, which held changes by 41), and chases the twin
// within the bounds measured for these clips and stiffnesses (worst so far: rms 48 degrees and peak 142
// for Stunned, which thrashes on purpose; the others stay under rms 23 and peak 95).
TEST(StuntLab, EveryStuntOfTheTableIsPerformedInTheAirAndFollowedWithinItsBound) {
    eng::Engine engine;
    StuntLab* lab = LoadStuntLab(engine);
    ASSERT_NE(lab, nullptr);
    for (int i = 0; i < 4000 && !lab->finished(); ++i)
        engine.RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(lab->finished());
    std::vector<std::string> table; // the stunt table ends in an empty row
    for (const StuntInfo& stunt : GameData::GetStuntsInfo())
        if (!stunt.technicalStuntName.empty()) table.push_back(stunt.technicalStuntName);
    ASSERT_EQ(table.size(), 18u);
    ASSERT_EQ(lab->results.size(), table.size());
    for (size_t i = 0; i < lab->results.size(); ++i) {
        const StuntLabResult& r = lab->results[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.name, table[i]);
        EXPECT_FALSE(r.landed);
        if (r.name != "stunt_stretch_0") {
            EXPECT_GT(r.maxShapeChange, 70.0f);
        }
        const bool thrashes = r.name == "stunt_stunned_0";
        EXPECT_LT(r.rmsTrackingError, thrashes ? 55.0f : 26.0f);
        EXPECT_LT(r.maxTrackingError, thrashes ? 155.0f : 105.0f);
    }
}

} // namespace
