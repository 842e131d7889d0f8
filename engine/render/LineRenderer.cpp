/*
 * Draws a two-point stroke as one textured quad. Draw takes both ends through WorldPosition, which
 * applies the transform to local points, then maps them to pixels and widens the segment sideways;
 * SortDepth averages the z of the same world points. An index out of range is ignored on writing
 * and reads as the zero vector.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(LineRenderer);

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && index < positionCount) positions[size_t(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount ? positions[size_t(index)] : Vec3{};
}

Vec3 LineRenderer::WorldPosition(int index) const {
    const Vec3 p = GetPosition(index);
    return useWorldSpace ? p : transform().TransformPoint(p);
}

float LineRenderer::SortDepth() const {
    return (WorldPosition(0).z + WorldPosition(1).z) * 0.5f;
}

void LineRenderer::Draw(RenderSystem& render, const CameraView& view) {
    if (width <= 0.0f || (startColor.a <= 0.0f && endColor.a <= 0.0f)) return;
    const Vec2 a = view.WorldToScreen(WorldPosition(0).xy());
    const Vec2 b = view.WorldToScreen(WorldPosition(1).xy());
    const Vec2 d = b - a;
    const float length = d.Length();
    if (length < 1e-4f) return;
    // Perpendicular to the stroke and half its width long: d = (30, 40) has length 50, so a 10 px
    // stroke gives (-40, 30) * 0.1 = (-4, 3).
    const Vec2 n = Vec2{-d.y, d.x} * (width * view.pixelsPerUnit * 0.5f / length);
    const std::array<Vertex, 4> vertices{
        Vertex{a + n, startColor, {0.0f, 0.0f}}, Vertex{b + n, endColor, {1.0f, 0.0f}},
        Vertex{b - n, endColor, {1.0f, 1.0f}}, Vertex{a - n, startColor, {0.0f, 1.0f}}};
    static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
    render.DrawTriangles(render.GetTexture(sprite), vertices, kIndices);
}

} // namespace eng
