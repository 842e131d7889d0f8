#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

/// The local placement of one transform, to put it back later (a grab rod at a level restart).
struct TransformState {
    eng::Vec3 localPosition;
    eng::Vec3 localScale{1.0f, 1.0f, 1.0f};
    eng::Rotation localRotation;

    TransformState() = default;
    explicit TransformState(const eng::Transform& transform)
        : localPosition(transform.localPosition()), localScale(transform.localScale()),
          localRotation(transform.localRotation()) {}

    void Apply(eng::Transform& transform) const {
        transform.SetLocalPosition(localPosition);
        transform.SetLocalRotation(localRotation);
        transform.SetLocalScale(localScale);
    }
};
