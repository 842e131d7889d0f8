#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

/// A bar that glides to the value it is given: its strip keeps its width and takes `value` of its
/// first height. Lay the strip out with its pivot at the end that stays put (turn it by the object's
/// angle for a bar that runs sideways).
class UIHealthbar : public eng::Component {
    FLIPFALL_COMPONENT(UIHealthbar, eng::Component)
public:
    static constexpr float kHiddenBelow = 0.01f; // the strip is switched off under this value

    eng::Ref<eng::UIRect> healthbarStrip; // the strip whose size shows the value
    float smoothTime = 0.3f;              // smoothing factor, multiplied by the frame delta
    float value = 1.0f;                   // shown, 0-1
    float targetValue = 1.0f;             // to approach, 0-1
    float percistence = 0.01f;            // the smoothing stops this close to the target
    float smoothDamp = 0.0f;              // current rate of the smoothing, per s
    eng::Vec2 startSizeDelta;             // the strip's size delta at creation, canvas units
    bool calculate = false;               // smoothing in progress

    static void Describe(eng::TypeBuilder<UIHealthbar>& t);

    void OnCreate() override;
    void OnUpdate() override;

    /// Starts gliding towards `v`, clamped to 0-1.
    void SetValue(float v);

private:
    void ApplyToStrip() const;
};
