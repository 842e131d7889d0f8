#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

/// The arrow that shows the direction of a jump from position. The jump button sweeps `progress`
/// between the two angles and reads the direction back from this object's rotation.
class JumpDirectionArrow : public eng::Component {
    FLIPFALL_COMPONENT(JumpDirectionArrow, eng::Component)
public:
    float progress = 0.0f; // 0-1 from minAngle to maxAngle
    float minAngle = 0.0f; // degrees about z
    float maxAngle = 0.0f; // degrees about z

    static void Describe(eng::TypeBuilder<JumpDirectionArrow>& t) {
        t.Field("progress", &JumpDirectionArrow::progress)
            .Field("minAngle", &JumpDirectionArrow::minAngle)
            .Field("maxAngle", &JumpDirectionArrow::maxAngle)
            .Operation("SetDirectionProgress", &JumpDirectionArrow::SetDirectionProgress)
            .Operation("SetArrowPosition", &JumpDirectionArrow::SetArrowPosition);
    }

    /// The rotation `progress` of the way from minAngle to maxAngle, turning the shorter way round
    /// (as a spherical interpolation of the two rotations does).
    eng::Rotation GetProgressArrowRotation() const;
    /// Stores the progress and turns the arrow to it.
    void SetDirectionProgress(float directionProgress);
    void SetArrowPosition(eng::Vec3 position);
};
