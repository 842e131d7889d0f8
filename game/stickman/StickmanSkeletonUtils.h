#pragma once

#include "engine/core/Ref.h"
#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonRecords.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

class StickmanPhysicsController;
class StickmanPhysicsLimb;

/// Per-limb physics constants.
struct StickmanPhysicsLimbInfo {
    float collisionDamageModificator = 1.0f; // how much a hit on this limb counts
    float defaultLimbMass = 1.0f;            // kg, written to the limb's body at every physics reset
};

/// A constant table keyed by limb name, one entry per limb of the vocabulary.
template <class V> struct StickmanLimbTable {
    std::array<std::pair<std::string_view, V>, 14> entries;

    /// The value for `name`, or null for a name outside the vocabulary.
    constexpr const V* Find(std::string_view name) const {
        for (const auto& [key, value] : entries)
            if (key == name) return &value;
        return nullptr;
    }
    /// The value for `name`, or `fallback`.
    constexpr V Get(std::string_view name, V fallback = V{}) const {
        const V* v = Find(name);
        return v ? *v : fallback;
    }
};

/// Twin limb to ragdoll limb (or any first skeleton to a second one), in the order the pairs were made.
/// Look-ups are scans over fourteen entries.
using StickmanConnectedLimbs =
    std::vector<std::pair<eng::Ref<StickmanSkeletonLimb>, eng::Ref<StickmanSkeletonLimb>>>;

/// The limb vocabulary, its constant tables and the look-up and pairing helpers.
struct StickmanSkeletonUtils {
    /// The fourteen limb names; a limb's index here is its limb ID.
    static constexpr std::array<std::string_view, 14> skeletonLimbs{
        "head",  "spine0", "spine1", "spine2", "rarm1", "rarm2", "larm1",
        "larm2", "rleg1",  "rleg2",  "rleg3",  "lleg1", "lleg2", "lleg3"};

    /// Which limb a held weapon prefers to aim from (highest wins).
    static constexpr StickmanLimbTable<int> limbsWeaponIKPriority{{{
        {"head", 50},
        {"spine0", 90},
        {"spine1", 100},
        {"spine2", 90},
        {"rarm1", 60},
        {"rarm2", 20},
        {"larm1", 60},
        {"larm2", 20},
        {"rleg1", 70},
        {"rleg2", 50},
        {"rleg3", 10},
        {"lleg1", 70},
        {"lleg2", 50},
        {"lleg3", 10},
    }}};
    /// Sprite sorting order: right-side limbs in front of the body, left-side limbs behind it.
    static constexpr StickmanLimbTable<int> limbsOrderLayers{{{
        {"head", 45},
        {"spine0", 0},
        {"spine1", 15},
        {"spine2", 30},
        {"rarm1", 60},
        {"rarm2", 75},
        {"larm1", -30},
        {"larm2", -45},
        {"rleg1", 15},
        {"rleg2", 30},
        {"rleg3", 45},
        {"lleg1", -15},
        {"lleg2", -30},
        {"lleg3", -45},
    }}};
    static constexpr StickmanLimbTable<StickmanPhysicsLimbInfo> physicsLimbsInfo{{{
        {"head", {2.5f, 0.694f}},
        {"spine0", {1.0f, 1.1174f}},
        {"spine1", {1.0f, 1.6327f}},
        {"spine2", {1.0f, 1.5956f}},
        {"rarm1", {0.8f, 0.2707f}},
        {"rarm2", {0.6f, 0.19f}},
        {"larm1", {0.8f, 0.2707f}},
        {"larm2", {0.6f, 0.19f}},
        {"rleg1", {1.0f, 1.4165f}},
        {"rleg2", {0.7f, 0.433f}},
        {"rleg3", {0.35f, 0.7f}},
        {"lleg1", {1.0f, 1.4165f}},
        {"lleg2", {0.7f, 0.433f}},
        {"lleg3", {0.35f, 0.7f}},
    }}};
    /// The same modificators as physicsLimbsInfo: a head hit counts 2.5 times, a foot 0.35 times.
    static constexpr StickmanLimbTable<float> collisionDamageModificators{{{
        {"head", 2.5f},
        {"spine0", 1.0f},
        {"spine1", 1.0f},
        {"spine2", 1.0f},
        {"rarm1", 0.8f},
        {"rarm2", 0.6f},
        {"larm1", 0.8f},
        {"larm2", 0.6f},
        {"rleg1", 1.0f},
        {"rleg2", 0.7f},
        {"rleg3", 0.35f},
        {"lleg1", 1.0f},
        {"lleg2", 0.7f},
        {"lleg3", 0.35f},
    }}};

    // Look-ups: the first match in array order, or null.
    static StickmanSkeletonLimb* GetSkeletonLimb(const StickmanSkeletonLimbs& limbs, std::string_view name);
    static StickmanPhysicsLimb* GetPhysicsLimb(const std::vector<eng::Ref<StickmanPhysicsLimb>>& limbs,
                                               std::string_view name);
    static StickmanPhysicsLimb* GetSkeletonPhysicsLimb(const StickmanPhysicsController& controller,
                                                       std::string_view name);
    /// Over the twin's limbs (any skeleton holder).
    static StickmanSkeletonLimb* GetSkeletonAnimationLimb(const IStickmanSkeletonHolder& animationController,
                                                          std::string_view name);
    /// Index in skeletonLimbs, or -1.
    static constexpr int GetSkeletonLimbID(std::string_view name) {
        for (size_t i = 0; i < skeletonLimbs.size(); ++i)
            if (skeletonLimbs[i] == name) return int(i);
        return -1;
    }

    /// For every name of the vocabulary in order: (the limb of that name in `first`, the one in `second`).
    static StickmanConnectedLimbs GetConnectedLimbs(const StickmanSkeletonLimbs& first,
                                                    const StickmanSkeletonLimbs& second);
    /// For every twin limb in the twin's order: (that twin limb, the ragdoll limb of its name or null).
    static StickmanConnectedLimbs
    GetConnectedSpecializedLimbs(const IStickmanSkeletonHolder& animationController,
                                 const StickmanPhysicsController& physicsController);
    /// The first limb listed before a limb its transform hangs below, with that ancestor; (null, null)
    /// when every limb comes after the limbs above it. Poses and copies place limbs in list order, in
    /// world space, so a parent placed after its child carries the child off its placement.
    static std::pair<StickmanSkeletonLimb*, StickmanSkeletonLimb*>
    FindLimbBeforeItsParent(const StickmanSkeletonLimbs& limbs);
    /// The record for that limb, or the not-found record ("NULL", infinite offset, identity).
    static StickmanPoseConvertionInfo GetConvertionInfo(const StickmanPoseConvertionInfoGroup& group,
                                                        std::string_view name);
    /// Looks a record up without copying it; null when the group has none for that limb.
    static const StickmanPoseConvertionInfo* FindConvertionInfo(const StickmanPoseConvertionInfoGroup& group,
                                                                std::string_view name);

    static std::vector<StickmanLimbPhysicsMotionInfo>
    GetPhysicsLimbsMotionInfo(const StickmanPhysicsController& controller);
    static void ApplyMotionInfo(const std::vector<StickmanLimbPhysicsMotionInfo>& motion,
                                const StickmanPhysicsController& controller);
};
