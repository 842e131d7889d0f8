#pragma once

#include "engine/assets/Reflection.h"
#include "game/player/CustomButton.h"

/// An area a dragged stunt is dropped on (the stunt shop's buy area). A finger lifting over it leaves
/// it as its last exit finds it: still over it, so the drop counts as a release on the area.
class SideDragMask : public CustomButton {
    FLIPFALL_COMPONENT(SideDragMask, CustomButton)
public:
    void OnPointerExit(eng::PointerEventData& eventData) override;
};
