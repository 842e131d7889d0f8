/*
 * Copies the player's chosen outfit onto a skeleton and remembers which copies each skeleton
 * wears, so that they can be taken off again. The choice is the outfit screen's list of template
 * paths at the moment of dressing. EquipAnimationController dresses the animated figure, the
 * start-of-gameplay event dresses the ragdoll through OnPlayerJump, and both lead to
 * EquipOutfitItems. LevelReset takes items off by way of ClearStickman.
 */
#include "game/outfit/EquipmentPlayerHolder.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/outfit/OutfitCanvasManager.h"
#include "game/outfit/OutfitItem.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/ui/CanvasManager.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(EquipmentPlayerHolder);

void EquipmentPlayerHolder::Describe(eng::TypeBuilder<EquipmentPlayerHolder>& t) {
    t.Field("physicsController", &EquipmentPlayerHolder::physicsController)
        .Field("animationController", &EquipmentPlayerHolder::animationController)
        .Field("enemy", &EquipmentPlayerHolder::enemy)
        .Field("equipmentItemTemplates", &EquipmentPlayerHolder::equipmentItemTemplates)
        .Operation("EquipAnimationController", &EquipmentPlayerHolder::EquipAnimationController)
        .Operation("LevelReset", &EquipmentPlayerHolder::LevelReset)
        .Operation("OnPlayerJump", &EquipmentPlayerHolder::OnPlayerJump);
}

void EquipmentPlayerHolder::OnCreate() {
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay,
                              GameAction::Bind<EquipmentPlayerHolder>(this, &EquipmentPlayerHolder::OnPlayerJump));
}

void EquipmentPlayerHolder::EquipAnimationController() {
    EquipOutfitItems(EquipTargetType::animation_model, animationController.Get());
}

// The returned pointer leads into currentEquipedItems, so dressing or clearing a figure can
// invalidate it; don't keep it.
const std::vector<eng::Ref<OutfitItem>>* EquipmentPlayerHolder::ItemsOn(const IStickmanSkeletonHolder* holder) const {
    for (const auto& [key, items] : currentEquipedItems)
        if (key == holder) return &items;
    return nullptr;
}

void EquipmentPlayerHolder::EquipOutfitItems(EquipTargetType targetType, const IStickmanSkeletonHolder* holder) {
    if (!holder) return;
    // Clearing first keeps one entry per holder, which the look-ups rely on because they stop at
    // the first match. It also comes before the exits below, so the figure ends up bare when there
    // is no outfit screen or nothing is chosen.
    if (ItemsOn(holder)) ClearStickman(holder);
    const CanvasManager* canvases = CanvasManager::instance.Get();
    OutfitCanvasManager* screen = canvases ? canvases->outfitCanvasManager.Get() : nullptr;
    if (!screen) return;
    const std::vector<std::string> templates = screen->PlayerCurrentEquipedItems();
    if (templates.empty()) return;
    std::vector<eng::Ref<OutfitItem>> worn;
    for (const std::string& path : templates) {
        eng::SceneObject* source = eng::Resources::Load(path);
        if (!source) continue;
        OutfitItem* item = engine().Instantiate(*source)->GetComponent<OutfitItem>();
        if (!item) continue;
        item->Equip(targetType, holder, nullptr);
        worn.emplace_back(item);
    }
    // The entry is added even when no template could be loaded; ItemsOn then gives an empty list,
    // not null.
    currentEquipedItems.emplace_back(holder, std::move(worn));
}

void EquipmentPlayerHolder::ClearStickman(const IStickmanSkeletonHolder* holder) {
    const auto it = std::find_if(currentEquipedItems.begin(), currentEquipedItems.end(),
                                 [holder](const auto& entry) { return entry.first == holder; });
    // A null holder ends here, since EquipOutfitItems doesn't store one; LevelReset can therefore
    // pass unset references.
    if (it == currentEquipedItems.end()) return;
    for (const eng::Ref<OutfitItem>& item : it->second)
        if (OutfitItem* alive = item.Get()) alive->Unequip();
    currentEquipedItems.erase(it);
}

void EquipmentPlayerHolder::LevelReset() {
    ClearStickman(physicsController.Get());
    ClearStickman(animationController.Get());
}

void EquipmentPlayerHolder::OnPlayerJump() {
    // The field is the fallback. The ragdoll held by the player's physics animation takes
    // precedence, and a missing link anywhere in that chain leaves the field's value in place.
    const StickmanPhysicsController* ragdoll = physicsController.Get();
    if (GameControllerBase* gc = GameControllerBase::instance())
        if (StickmanPlayer* player = gc->stickmanPlayer())
            if (StickmanPhysicsAnimation* driver = player->physicsAnimationController.Get())
                if (driver->physicsController) ragdoll = driver->physicsController.Get();
    EquipOutfitItems(EquipTargetType::physics_model, ragdoll);
}
