#pragma once

#include "engine/physics/Joint.h"

#include <limits>

namespace eng {

/// Spring drive along a slider's axis.
struct JointDrive {
    float positionSpring = 0.0f;                            // N/m
    float positionDamper = 0.0f;                            // N·s/m
    float maximumForce = std::numeric_limits<float>::max(); // N

    static void Describe(StructBuilder<JointDrive>& b) {
        b.Field("positionSpring", &JointDrive::positionSpring)
            .Field("positionDamper", &JointDrive::positionDamper)
            .Field("maximumForce", &JointDrive::maximumForce);
    }
};

/// Travel range of a slider.
struct JointTranslationLimits {
    float min = 0.0f; // m, from the pose at creation
    float max = 0.0f; // m

    static void Describe(StructBuilder<JointTranslationLimits>& b) {
        b.Field("min", &JointTranslationLimits::min).Field("max", &JointTranslationLimits::max);
    }
};

/// A slider (pistons, zipline walkers): this body moves only along `axis` relative to the connected
/// body and keeps its angle to it; a spring drive pulls it towards `targetPosition` along the axis. The
/// drive is an implicit step with the two bodies' effective mass, handed to the slider's motor.
class ConfigurableJoint final : public Joint {
    FLIPFALL_COMPONENT(ConfigurableJoint, Joint)
public:
    Vec2 axis{0.0f, 1.0f};       // slide direction in this object's local frame
    float targetPosition = 0.0f; // m along the axis, from the pose at creation
    JointDrive drive;            // no spring and no damper: the slider moves freely
    bool useLimits = false;
    JointTranslationLimits limits;

    static void Describe(TypeBuilder<ConfigurableJoint>& t);

    /// Offset along the axis from the pose at creation, m.
    float translation() const;
    /// m/s along the axis.
    float speed() const;

protected:
    b2Joint* Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                    Vec2 anchorWorld) override;
    void BeforeStep(float dt) override;
    bool BuildSettingsChanged() const override;
    void NoteBuilt() override;

private:
    Vec2 builtAxis_;
};

} // namespace eng
