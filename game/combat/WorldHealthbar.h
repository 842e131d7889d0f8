#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"

/// A small bar floating over a figure in the world. The bar object's scale is its size; its sprites
/// sit in children that span the unit square from the object's origin, so a narrower bar shrinks
/// towards its left end. It glides to the value it is given.
class WorldHealthbar : public eng::Component {
    FLIPFALL_COMPONENT(WorldHealthbar, eng::Component)
public:
    eng::Ref<eng::Transform> followTarget;        // what the bar floats over
    eng::Ref<eng::Transform> healthbarBackground; // kept at the bar's position
    eng::Vec3 followOffset;                       // m, from the target to the bar's centre
    eng::Ref<eng::Transform> t;                   // the bar's own transform
    eng::Ref<eng::SpriteRenderer> aboveSpriteRenderer; // the fill
    eng::Ref<eng::SpriteRenderer> belowSpriteRenderer; // the background
    float smoothTime = 0.3f;   // smoothing factor, times the frame delta
    float value = 1.0f;        // shown fill, 0-1
    float targetValue = 1.0f;  // fill to approach
    float percistence = 0.01f; // smoothing stops this close to the target
    float smoothDamp = 0.0f;   // rate of the smoothing, per s
    eng::Vec3 startLocalScale; // the full size, recorded on creation
    bool calculate = false;    // smoothing in progress

    static void Describe(eng::TypeBuilder<WorldHealthbar>& t);

    /// Starts gliding to `v` clamped to 0-1.
    void SetValue(float v);
    /// Shows `v` at once.
    void SetValueHard(float v);
    void ShowHealthbar(bool show);

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void ApplyScale();
};
