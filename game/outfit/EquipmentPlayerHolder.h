#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/outfit/EquipmentItem.h"

#include <string>
#include <utility>
#include <vector>

class IStickmanSkeletonHolder;
class OutfitItem;
class StickmanAnimationController;
class StickmanPhysicsController;

/// Dresses the player's two figures in the outfit the outfit screen keeps: the twin while the figure
/// stands and runs, the ragdoll from take-off on. Dressing a figure first strips what it wore.
class EquipmentPlayerHolder : public eng::Component {
    FLIPFALL_COMPONENT(EquipmentPlayerHolder, eng::Component)
public:
    eng::Ref<StickmanPhysicsController> physicsController;     // the player's ragdoll
    eng::Ref<StickmanAnimationController> animationController; // the player's twin
    eng::Ref<StickmanPhysicsController> enemy;                 // not read
    /// What each figure wears now, by its skeleton.
    std::vector<std::pair<const IStickmanSkeletonHolder*, std::vector<eng::Ref<OutfitItem>>>> currentEquipedItems;
    std::vector<std::string> equipmentItemTemplates; // not read

    static void Describe(eng::TypeBuilder<EquipmentPlayerHolder>& t);

    void OnCreate() override;

    void EquipAnimationController();
    /// Puts a fresh copy of every worn outfit template on `holder`.
    void EquipOutfitItems(EquipTargetType targetType, const IStickmanSkeletonHolder* holder);
    void ClearStickman(const IStickmanSkeletonHolder* holder);
    /// Strips both figures for a restart.
    void LevelReset();
    /// At take-off: the ragdoll takes the outfit.
    void OnPlayerJump();
    /// What `holder` wears now; none when nothing.
    const std::vector<eng::Ref<OutfitItem>>* ItemsOn(const IStickmanSkeletonHolder* holder) const;
};
