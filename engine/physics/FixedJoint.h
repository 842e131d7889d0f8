#pragma once

#include "engine/physics/Joint.h"

namespace eng {

/// Welds this body to the connected one (or to the world) in their pose at creation: grabs, glued
/// pieces.
class FixedJoint final : public Joint {
    FLIPFALL_COMPONENT(FixedJoint, Joint)

protected:
    b2Joint* Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                    Vec2 anchorWorld) override;
};

} // namespace eng
