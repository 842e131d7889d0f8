#pragma once

#include "engine/animation/Curve.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"

#include <cstdint>

/// How a notification's target offset applies.
enum class TargetRelativeOffset : int32_t {
    world = 0, // added to the target's position in world space
    local = 1, // a point in the target's own frame
};

template <> struct eng::EnumNames<TargetRelativeOffset> {
    static constexpr std::array<std::pair<TargetRelativeOffset, const char*>, 2> entries{
        {{TargetRelativeOffset::world, "world"}, {TargetRelativeOffset::local, "local"}}};
};

/// A short-lived icon in the world joined by a stretched line to the object it is about. It fades
/// along `alphaCurve` over `alphaCurveTime` and then removes itself; meanwhile the line keeps pointing
/// at the target, and the icon either trails a target that moves out of reach or vanishes.
class FloatingInGameNotification : public eng::Component {
    FLIPFALL_COMPONENT(FloatingInGameNotification, eng::Component)
public:
    eng::Ref<eng::Transform> icon;        // template data
    eng::Ref<eng::Transform> line;        // template data; its local up is stretched
    eng::Ref<eng::SpriteRenderer> lineSr; // template data; the line's sprite
    eng::Ref<eng::Transform> target;      // set when summoned
    eng::Vec3 lineAnchorOffset;           // m, line start from the icon (world)
    eng::Vec3 lineTargetOffset;           // m, line end from the target; set when summoned
    float maxDistance = 3.0f;             // m, longest icon-to-target reach
    TargetRelativeOffset offsetType = TargetRelativeOffset::world; // set when summoned
    eng::Curve alphaCurve;                                         // opacity over 0-1 of the life
    float alphaCurveTime = 0.5f;                                   // s of scaled time the notification lives
    bool enableFollowingTarget = false;                            // trail a target out of reach, else vanish
    eng::Vec3 startLineSize;                                       // the line's local scale on creation

    /// Share of the remaining gap the icon closes per second of scaled time while trailing (1/s).
    static constexpr float kFollowRate = 7.0f;

    static void Describe(eng::TypeBuilder<FloatingInGameNotification>& t) {
        t.Field("icon", &FloatingInGameNotification::icon)
            .Field("line", &FloatingInGameNotification::line)
            .Field("lineSr", &FloatingInGameNotification::lineSr)
            .Field("target", &FloatingInGameNotification::target)
            .Field("lineAnchorOffset", &FloatingInGameNotification::lineAnchorOffset)
            .Field("lineTargetOffset", &FloatingInGameNotification::lineTargetOffset)
            .Field("maxDistance", &FloatingInGameNotification::maxDistance)
            .Field("offsetType", &FloatingInGameNotification::offsetType)
            .Field("alphaCurve", &FloatingInGameNotification::alphaCurve)
            .Field("alphaCurveTime", &FloatingInGameNotification::alphaCurveTime)
            .Field("enableFollowingTarget", &FloatingInGameNotification::enableFollowingTarget);
    }

    /// The point the line ends at: the target offset applied as `offsetType` says.
    eng::Vec3 TargetPoint(const eng::Transform& targetTransform) const;

    void OnCreate() override;
    /// The first enabling starts the fade (routines run only on enabled components).
    void OnEnable() override;
    void OnUpdate() override;

private:
    eng::Routine Fade();

    bool fadeStarted_ = false;
};
