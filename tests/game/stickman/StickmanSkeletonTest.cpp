/*
 * Checks the limb lookup tables, the saving and applying of poses, and the pairing of limbs
 * between two skeletons. The table tests compare lookups by limb name with literal values and need
 * no engine. The pose tests build three limbs in an engine, capture them through the pose holder,
 * disturb the transforms and read them back after applying. Limb order matters throughout, because
 * captured poses are read by the index at which each limb was added.
 */
#include "engine/core/Engine.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct TableCase {
    const char* name;
    int id;
    int aimPriority;
    int order;
    float modificator;
    float mass;
};

TEST(StickmanSkeletonUtils, LimbIdsAndTablesAgreeForEveryLimb) {
    const TableCase cases[] = {
        {"head", 0, 50, 45, 2.5f, 0.694f},     {"spine0", 1, 90, 0, 1.0f, 1.1174f},
        {"spine1", 2, 100, 15, 1.0f, 1.6327f}, {"spine2", 3, 90, 30, 1.0f, 1.5956f},
        {"rarm1", 4, 60, 60, 0.8f, 0.2707f},   {"rarm2", 5, 20, 75, 0.6f, 0.19f},
        {"larm1", 6, 60, -30, 0.8f, 0.2707f},  {"larm2", 7, 20, -45, 0.6f, 0.19f},
        {"rleg1", 8, 70, 15, 1.0f, 1.4165f},   {"rleg2", 9, 50, 30, 0.7f, 0.433f},
        {"rleg3", 10, 10, 45, 0.35f, 0.7f},    {"lleg1", 11, 70, -15, 1.0f, 1.4165f},
        {"lleg2", 12, 50, -30, 0.7f, 0.433f},  {"lleg3", 13, 10, -45, 0.35f, 0.7f},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StickmanSkeletonUtils::GetSkeletonLimbID(c.name), c.id);
        // Each fallback lies outside the values in that column, so a missing entry fails instead
        // of passing by chance; order layers go down to -45, hence -1000.
        EXPECT_EQ(StickmanSkeletonUtils::limbsWeaponIKPriority.Get(c.name, -1), c.aimPriority);
        EXPECT_EQ(StickmanSkeletonUtils::limbsOrderLayers.Get(c.name, -1000), c.order);
        EXPECT_FLOAT_EQ(StickmanSkeletonUtils::collisionDamageModificators.Get(c.name, -1.0f), c.modificator);
        // The modificator is held in two tables, so both are compared with the same column. A null
        // record ends the whole test, leaving later limbs unchecked.
        const StickmanPhysicsLimbInfo* info = StickmanSkeletonUtils::physicsLimbsInfo.Find(c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_FLOAT_EQ(info->collisionDamageModificator, c.modificator);
        EXPECT_FLOAT_EQ(info->defaultLimbMass, c.mass);
    }
    // Exact, case-sensitive names only.
    for (const char* unknown : {"Spine1", "spine", "", "spine1 ", "leg1"}) {
        // Zero is a valid id ("head"), so callers must test for -1 rather than for zero.
        EXPECT_EQ(StickmanSkeletonUtils::GetSkeletonLimbID(unknown), -1) << unknown;
        EXPECT_EQ(StickmanSkeletonUtils::physicsLimbsInfo.Find(unknown), nullptr) << unknown;
    }
}

TEST(StickmanSkeletonUtils, ConvertionInfoLookUpReturnsFirstMatchOrTheNotFoundRecord) {
    StickmanPoseConvertionInfoGroup group;
    // Both entries carry the same name but differ in position and rotation, so returning the later
    // one would show.
    group.convertionInfos = {{"rarm1", {1, 2, 0}, eng::Rotation{30}},
                             {"rarm1", {9, 9, 9}, eng::Rotation{90}}};
    const StickmanPoseConvertionInfo found = StickmanSkeletonUtils::GetConvertionInfo(group, "rarm1");
    EXPECT_EQ(found.relativePosition, (eng::Vec3{1, 2, 0}));
    EXPECT_EQ(found.relativeRotation, eng::Rotation{30});

    // A miss still yields a record by value: its name is the text "NULL" and its position is
    // positive infinity on each axis, so it must be recognised before its position is used.
    const StickmanPoseConvertionInfo missing = StickmanSkeletonUtils::GetConvertionInfo(group, "head");
    EXPECT_EQ(missing.limbName, "NULL");
    EXPECT_TRUE(std::isinf(missing.relativePosition.x) && missing.relativePosition.x > 0);
    EXPECT_TRUE(std::isinf(missing.relativePosition.y) && missing.relativePosition.y > 0);
    EXPECT_TRUE(std::isinf(missing.relativePosition.z) && missing.relativePosition.z > 0);
    EXPECT_EQ(missing.relativeRotation, eng::Rotation::Identity());
}

/// A three-limb skeleton built in code: "spine0" at the origin, one limb above and one to the side.
class Skeleton : public eng::Component, public IStickmanSkeletonHolder {
    FLIPFALL_COMPONENT(Skeleton, eng::Component)
public:
    // Handed out in insertion order, which the index-based checks on captured poses rely on.
    std::vector<eng::Ref<StickmanSkeletonLimb>> limbs;
    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return limbs; }
};

class PoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        skeleton = engine.CreateObject("twin").AddComponent<Skeleton>();
        spine0 = &AddLimb("spine0", {0, 0}, 90);
        head = &AddLimb("head", {0, 1}, 100);
        arm = &AddLimb("rarm1", {0.5f, 0.5f}, 270);
    }
    // Parents each limb to the skeleton's object, not to "spine0", so moving "spine0" does not
    // carry the others along.
    eng::Transform& AddLimb(const std::string& name, eng::Vec2 position, float angle) {
        eng::SceneObject& o = engine.CreateObject(name, &skeleton->sceneObject());
        o.transform().SetPosition(eng::Vec3{position});
        o.transform().SetAngle(angle);
        auto* limb = o.AddComponent<StickmanSkeletonLimb>();
        limb->limbName = name;
        limb->limb = &o.transform();
        skeleton->limbs.emplace_back(limb);
        return o.transform();
    }

    // Declared first and so destroyed last, after the holder; the raw pointers below refer to
    // objects created through it.
    eng::Engine engine;
    Skeleton* skeleton = nullptr;
    eng::Transform* spine0 = nullptr;
    eng::Transform* head = nullptr;
    eng::Transform* arm = nullptr;
    StickmanSkeletonPoseHolder holder;
};

// Worked through for the arm: it is saved at offset (0.5, 0.5) and angle 270 - 90 = 180. With
// "spine0" at (5, -2) and 180 degrees, it lands at (5.5, -1.5) and 180 + 180 = 360, which reads as
// 0.
TEST_F(PoseTest, AppliedPoseKeepsWorldOffsetsAndTurnsAnglesWithSpine0) {
    holder.SavePose("crouch", *skeleton);
    const StickmanSkeletonPose* pose = holder.GetPose("crouch");
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->limbsLocations.size(), 3u);
    EXPECT_EQ(pose->limbsLocations[0].limbLocation.position, (eng::Vec3{0, 0, 0}));
    // Identity although "spine0" stands at 90 degrees, because rotations are stored relative to
    // it.
    EXPECT_EQ(pose->limbsLocations[0].limbLocation.rotation, eng::Rotation::Identity());

    // Move and turn "spine0" by 90 degrees, scatter the others.
    spine0->SetPosition({5, -2, 0});
    spine0->SetAngle(180);
    head->SetPosition({40, 40, 0});
    head->SetAngle(3);
    arm->SetAngle(11);
    holder.ApplyPose("crouch", *skeleton);

    EXPECT_NEAR(spine0->position().x, 5, 1e-5);
    EXPECT_NEAR(spine0->position().y, -2, 1e-5);
    EXPECT_NEAR(spine0->rotation().EulerZ(), 180, 1e-3);
    // Offsets are not turned with "spine0"...
    EXPECT_NEAR(head->position().x, 5, 1e-5);
    EXPECT_NEAR(head->position().y, -1, 1e-5);
    EXPECT_NEAR(arm->position().x, 5.5f, 1e-5);
    EXPECT_NEAR(arm->position().y, -1.5f, 1e-5);
    // ...but angles are.
    EXPECT_NEAR(head->rotation().EulerZ(), 190, 1e-3);
    EXPECT_NEAR(arm->rotation().EulerZ(), 0, 1e-3);
}

TEST_F(PoseTest, SavingTwiceKeepsOnePoseWithTheSecondCapture) {
    holder.SavePose("p", *skeleton);
    head->SetPosition({0, 2, 0});
    holder.SavePose("p", *skeleton);
    ASSERT_EQ(holder.poses.size(), 1u);
    // Still three limbs, not six: the second capture replaces the first instead of adding to it.
    ASSERT_EQ(holder.poses[0].limbsLocations.size(), 3u);
    EXPECT_NEAR(holder.GetPose("p")->limbsLocations[1].limbLocation.position.y, 2.0f, 1e-5);
}

TEST_F(PoseTest, UnknownPoseChangesNothing) {
    holder.SavePose("p", *skeleton);
    head->SetPosition({7, 7, 0});
    holder.ApplyPose("missing", *skeleton);
    EXPECT_EQ(head->position(), (eng::Vec3{7, 7, 0}));
    EXPECT_EQ(holder.GetPose("missing"), nullptr);
    // A holder with no poses at all must also leave the skeleton untouched, even for a name saved
    // elsewhere.
    const StickmanSkeletonPoseHolder empty;
    empty.ApplyPose("p", *skeleton);
    EXPECT_EQ(head->position(), (eng::Vec3{7, 7, 0}));
}

TEST_F(PoseTest, ConnectedLimbsPairByNameInVocabularyOrder) {
    // A second skeleton holding the same names in another order, one of them missing.
    auto* other = engine.CreateObject("other").AddComponent<Skeleton>();
    for (const char* name : {"rarm1", "spine0"}) {
        // Only the name is filled in, as pairing goes by name; the limb's transform reference is
        // not set here.
        auto* limb = engine.CreateObject(name, &other->sceneObject()).AddComponent<StickmanSkeletonLimb>();
        limb->limbName = name;
        other->limbs.emplace_back(limb);
    }
    // The expected order head, spine0, rarm1 follows the ids 0, 1, 4 and matches neither
    // skeleton's own list.
    const StickmanConnectedLimbs pairs =
        StickmanSkeletonUtils::GetConnectedLimbs(skeleton->GetSkeletonLimbs(), other->GetSkeletonLimbs());
    ASSERT_GE(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first->GetLimbName(), "head");
    // A limb missing from the second skeleton keeps its pair with a null second, so callers must
    // check it before use.
    EXPECT_EQ(pairs[0].second, nullptr);
    EXPECT_EQ(pairs[1].first->GetLimbName(), "spine0");
    // Index 1 here against index 0 for "rarm1" below shows that partners are matched by name, not
    // by position in the list.
    EXPECT_EQ(pairs[1].second.Get(), other->limbs[1].Get());
    EXPECT_EQ(pairs[2].first->GetLimbName(), "rarm1");
    EXPECT_EQ(pairs[2].second.Get(), other->limbs[0].Get());
}

} // namespace
