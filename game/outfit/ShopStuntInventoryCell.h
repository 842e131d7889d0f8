#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"
#include "game/player/CustomButton.h"

#include <string>

class StuntShopManager;

/// One loadout cell: the stunt in it becomes the in-game stunt button of the same index. Cells past
/// the first can be locked until bought (a tap on a locked cell offers it). A press on a cell that
/// holds a stunt picks that stunt up; a stunt dragged over an open cell makes it the drop target.
class ShopStuntInventoryCell : public CustomButton {
    FLIPFALL_COMPONENT(ShopStuntInventoryCell, CustomButton)
public:
    static constexpr const char* emptyCellStunt = "none";

    eng::Ref<StuntShopManager> manager;
    int cellID = 0;                                // 0-based index in the loadout
    std::string currentCellStunt = emptyCellStunt; // technical stunt name, or "none"
    eng::Ref<eng::UIRect> rectTransform;           // where a stunt button sits in this cell
    eng::Ref<eng::SceneObject> blockedGroup;       // shown while locked; may be absent
    bool isBlocked = false;
    int unlockPrice = 100; // coins

    static void Describe(eng::TypeBuilder<ShopStuntInventoryCell>& t);

    void SetCellBlocked(bool blocked);
    void SetCellStunt(std::string name);
    void ClearStunt() { SetCellStunt(emptyCellStunt); }
    bool IsEmpty() const { return currentCellStunt == emptyCellStunt; }
    /// Where a stunt button sits in this cell, canvas units.
    eng::Vec2 CellPosition() const;

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnPointerEnter(eng::PointerEventData& eventData) override;
    void OnPointerExit(eng::PointerEventData& eventData) override;
};
