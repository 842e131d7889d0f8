#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <span>

namespace eng {

/// What a debug view may draw, in world metres; the render system maps it through the main camera.
/// Physics plugs its collider outlines in with RenderSystem::AddDebugDrawer.
class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    virtual void Line(Vec2 a, Vec2 b, Color color) = 0;
    virtual void Circle(Vec2 center, float radius, Color color) = 0;
    /// A closed outline through `corners` in order.
    virtual void Polygon(std::span<const Vec2> corners, Color color) = 0;
    /// A small cross marking a point (a body's centre, a joint anchor).
    virtual void Point(Vec2 p, Color color) = 0;
};

/// Draws one module's debug shapes; called every frame while the debug view is on.
using DebugDrawer = std::function<void(DebugDraw& draw)>;

} // namespace eng
