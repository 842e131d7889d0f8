#include "game/outfit/ShopStuntInventoryCell.h"

#include "engine/core/SceneObject.h"
#include "game/outfit/StuntShopManager.h"

FLIPFALL_REGISTER_COMPONENT(ShopStuntInventoryCell);

void ShopStuntInventoryCell::Describe(eng::TypeBuilder<ShopStuntInventoryCell>& t) {
    t.Field("manager", &ShopStuntInventoryCell::manager)
        .Field("cellID", &ShopStuntInventoryCell::cellID)
        .Field("currentCellStunt", &ShopStuntInventoryCell::currentCellStunt)
        .Field("rectTransform", &ShopStuntInventoryCell::rectTransform)
        .Field("blockedGroup", &ShopStuntInventoryCell::blockedGroup)
        .Field("isBlocked", &ShopStuntInventoryCell::isBlocked)
        .Field("unlockPrice", &ShopStuntInventoryCell::unlockPrice)
        .Operation("SetCellBlocked", &ShopStuntInventoryCell::SetCellBlocked)
        .Operation("ClearStunt", &ShopStuntInventoryCell::ClearStunt);
}

void ShopStuntInventoryCell::SetCellBlocked(bool blocked) {
    isBlocked = blocked;
    if (eng::SceneObject* group = blockedGroup.Get()) group->SetActive(blocked);
}

void ShopStuntInventoryCell::SetCellStunt(std::string name) {
    currentCellStunt = std::move(name);
}
