#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"

#include <array>
#include <utility>

/// Whether a grab limb holds on to something.
enum class GrabLimbState : int { none = 0, grab = 1 };

template <> struct eng::EnumNames<GrabLimbState> {
    static constexpr std::array<std::pair<GrabLimbState, const char*>, 2> entries{{
        {GrabLimbState::none, "none"},
        {GrabLimbState::grab, "grab"},
    }};
};

/// A limb of the ragdoll that catches hold of grabbable colliders by itself.
struct GrabLimb {
    eng::Ref<eng::RigidBody> limb;           // the grabbing limb's body
    eng::Ref<eng::Transform> grabPoint;      // the point that holds, e.g. the hand tip
    eng::Ref<eng::HingeJoint> connectionHJ;  // the grab joint; empty once broken or released
    float lastGrabTime = 0.0f;               // s of scaled time of the last grab or release
    eng::Ref<eng::Transform> lastGrabObject; // what was grabbed last
    GrabLimbState state = GrabLimbState::none;

    static void Describe(eng::StructBuilder<GrabLimb>& b) {
        b.Field("limb", &GrabLimb::limb)
            .Field("grabPoint", &GrabLimb::grabPoint)
            .Field("lastGrabTime", &GrabLimb::lastGrabTime)
            .Field("state", &GrabLimb::state);
    }
};

/// Implemented by grabbable level elements (rods, ropes, swings, zipline handles): told of every grab of
/// them or of one of their children, and of every release.
class IGrabListener {
public:
    virtual ~IGrabListener() = default;
    /// `connectionRb` is the body the grab joint holds on to.
    virtual void OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) = 0;
    virtual void OnUngrab(GrabLimb& grabLimb) = 0;
};
