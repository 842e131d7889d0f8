#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/physics/Collision.h"

/// A spinning saw blade: whatever touches it is slowed to half its speed (2 m/s at most) on every step
/// of the contact, and a limb on it is cut: it takes `damage` per second of contact.
class CircularSaw : public eng::Component {
    FLIPFALL_COMPONENT(CircularSaw, eng::Component)
public:
    static constexpr float kMaxExitSpeed = 2.0f; // m/s

    float startVolume = 0.0f; // the loop's volume as the template gives it
    float damage = 20.0f;     // per second of contact

    static void Describe(eng::TypeBuilder<CircularSaw>& t);

    void OnStart() override;
    void OnContactBegin(const eng::Collision& collision) override { Cut(collision); }
    void OnContactStay(const eng::Collision& collision) override { Cut(collision); }

    /// The speed a body leaves one step of the contact with, m/s.
    static float SlowedSpeed(float speed);

private:
    void Cut(const eng::Collision& collision);
};
