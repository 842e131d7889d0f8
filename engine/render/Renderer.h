#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

#include <cstdint>

namespace eng {

class RenderSystem;
struct CameraView;

/// Base of everything drawn in the world (sprites, lines, particles). Renderers draw in increasing
/// sorting order; within one order, farther (larger z) first; then in the order they were enabled.
class Renderer : public Component {
    FLIPFALL_COMPONENT(Renderer, Component)
public:
    int sortingOrder = 0; // higher draws on top

    static void Describe(TypeBuilder<Renderer>& t) { t.Field("sortingOrder", &Renderer::sortingOrder); }

    /// Depth used to order renderers of the same sorting order: the transform's world z.
    virtual float SortDepth() const;
    /// Draws into the render system's target through `view`.
    virtual void Draw(RenderSystem& render, const CameraView& view) = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    uint64_t serial_ = 0;             // order of enabling
    size_t registryIndex_ = SIZE_MAX; // place in the render system's list while enabled
};

} // namespace eng
