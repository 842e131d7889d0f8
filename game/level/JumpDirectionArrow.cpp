/*
 * Turns a progress value into the arrow's rotation and places the arrow.
 */
#include "game/level/JumpDirectionArrow.h"

#include "engine/core/Transform.h"

FLIPFALL_REGISTER_COMPONENT(JumpDirectionArrow);

eng::Rotation JumpDirectionArrow::GetProgressArrowRotation() const {
    // From 350 to 10 degrees the difference is +20, so progress 0.5 gives 360, the same as 0.
    return eng::Rotation{minAngle + eng::DeltaAngle(minAngle, maxAngle) * progress};
}

void JumpDirectionArrow::SetDirectionProgress(float directionProgress) {
    progress = directionProgress;
    transform().SetRotation(GetProgressArrowRotation());
}

void JumpDirectionArrow::SetArrowPosition(eng::Vec3 position) {
    transform().SetPosition(position);
}
