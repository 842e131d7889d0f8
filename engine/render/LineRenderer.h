#pragma once

#include "engine/render/Renderer.h"

#include <array>
#include <string>

namespace eng {

/// A straight stroke between two points, its colour blending from start to end.
class LineRenderer : public Renderer {
    FLIPFALL_COMPONENT(LineRenderer, Renderer)
public:
    std::array<Vec3, 2> positions{}; // start and end, m
    bool useWorldSpace = true;       // else the points move with the transform
    float width = 0.05f;             // m, across the stroke
    Color startColor;
    Color endColor;
    std::string sprite = "line"; // stretched along the stroke; its height spans the width

    static void Describe(TypeBuilder<LineRenderer>& t) {
        t.Field("positions", &LineRenderer::positions)
            .Field("useWorldSpace", &LineRenderer::useWorldSpace)
            .Field("width", &LineRenderer::width)
            .Field("startColor", &LineRenderer::startColor)
            .Field("endColor", &LineRenderer::endColor)
            .Field("sprite", &LineRenderer::sprite);
    }

    static constexpr int positionCount = 2;
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    /// A point in world metres.
    Vec3 WorldPosition(int index) const;

    float SortDepth() const override;
    void Draw(RenderSystem& render, const CameraView& view) override;
};

} // namespace eng
