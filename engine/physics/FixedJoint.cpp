/*
 * Builds the Box2D weld for a joint whose bodies and world anchors Joint::TryCreate has already
 * worked out.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/Box2DSupport.h"

namespace eng {

using physics::ToB2;

FLIPFALL_REGISTER_COMPONENT(FixedJoint);

b2Joint* FixedJoint::Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                            Vec2 anchorWorld) {
    b2WeldJointDef def;
    def.bodyA = &connected;
    def.bodyB = &own;
    def.localAnchorA = connected.GetLocalPoint(ToB2(connectedAnchorWorld));
    def.localAnchorB = own.GetLocalPoint(ToB2(anchorWorld));
    // The present angle difference becomes the weld's rest angle, so bodies standing at 30° and
    // 10° keep their 20° apart.
    def.referenceAngle = own.GetAngle() - connected.GetAngle();
    def.collideConnected = enableCollision;
    return world.CreateJoint(&def);
}

} // namespace eng
