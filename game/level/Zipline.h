#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameControllerBase.h"
#include "game/stickman/IGrabListener.h"

#include <vector>

namespace Moonfold::Map {

/// One corner of a zipline's cable.
struct ZiplineAnchor {
    eng::Ref<eng::Transform> t;
    eng::Ref<eng::RigidBody> rb;             // kinematic; the walker's joint holds on to it
    const ZiplineAnchor* previous = nullptr; // none on the first anchor
    const ZiplineAnchor* next = nullptr;     // none on the last anchor
    eng::Vec3 localPosition;                 // m, relative to the anchors' holder
    eng::Rotation nextAnchorRotation;        // turns +x towards the next anchor (the last: along its cable)
    eng::Ref<eng::Collider> col;
    bool isLast = false;
};

/// A zipline: a cable of straight segments between anchor points, a walker body that slides along the
/// current segment (held there by a slider joint to the segment's first anchor) and a handle hinged to
/// it that the player's hands catch. The walker and the handle hang still until the handle is grabbed;
/// the walker changes segments at the corners, and a soft restart puts everything back at the top.
class Zipline : public eng::Component, public IGrabListener, public ILevelRestartable {
    FLIPFALL_COMPONENT(Zipline, eng::Component)
public:
    std::vector<ZiplineAnchor> anchors;              // the cable's corners in order, made by Rebuild
    eng::Ref<eng::Transform> anchorsHolder;          // its children are the anchor points, in order
    eng::Ref<eng::Transform> connectionsHolder;      // parent of the visible segments
    eng::Ref<eng::RigidBody> ziplineWalker;          // slides along the cable
    eng::Ref<eng::Transform> ziplineWalkerT;         // the walker's transform
    eng::Ref<eng::RigidBody> ziplineGrab;            // the handle the player grabs
    eng::Ref<eng::SceneObject> segmentTemplate;      // one visible segment, one unit long along its +x
    bool restartZipline = true;                      // a soft restart rebuilds the zipline
    float ziplineGrabRebuildRotationOffset = 270.0f; // degrees: the handle hangs this far from the cable
    float ziplineSwitchDstThreshold = 0.05f;         // m: the walker counts as at an anchor
    float updateRate = 0.1f;                         // s (scaled) between two walker checks
    bool activateOnGrab = true;                      // the handle stays kinematic until grabbed
    float lastUpdateTime = 0.0f;                     // s (scaled)
    int currentWalkerConnection = 0;                 // the anchor the walker is joined to
    float lastWalkerSqrDistance = 0.0f;              // m², walker to the next anchor at the last check
    bool leftSwitchZone = false;                     // the walker was near an anchor at the last check
    eng::Ref<eng::ConfigurableJoint> walker;         // holds the walker on the current segment

    static constexpr float kHandleStart = 1.5f;         // m along the first segment where the handle waits
    static constexpr float kColliderEnableDelay = 0.5f; // s (scaled) after a switch

    static void Describe(eng::TypeBuilder<Zipline>& t);

    void OnCreate() override;
    void OnUpdate() override;
    void OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) override;
    void OnUngrab(GrabLimb& grabLimb) override { (void)grabLimb; }
    void OnLevelRestart() override;
    /// Anchors, visible segments, walker and handle anew from the anchor points.
    void Rebuild();

    /// World position of an anchor.
    static eng::Vec2 Position(const ZiplineAnchor& anchor);

private:
    bool reportedEnd_ = false; // the end of the cable was logged since the last rebuild

    void CheckWalker();
    void SwitchToNextAnchor();
    /// Joins the walker, standing at `walkerPosition`, to anchor `index`, free to slide from that
    /// anchor to the next one.
    void JoinWalker(int index, eng::Vec2 walkerPosition);
};

} // namespace Moonfold::Map
