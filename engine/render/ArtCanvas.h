#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <span>
#include <vector>

struct SDL_Surface;

namespace eng {

/// Signed distances for the art generator, in pixels: negative inside a shape, positive outside.
/// Canvas coordinates have their origin at the top-left corner and y down.
namespace Sdf {
float Circle(Vec2 p, Vec2 center, float radius);
/// A rectangle of half extents `half` with corners rounded by `radius`.
float RoundBox(Vec2 p, Vec2 center, Vec2 half, float radius);
/// A capsule: every point within `radius` of the segment a-b.
float Capsule(Vec2 p, Vec2 a, Vec2 b, float radius);
/// Any simple polygon (convex or not), corners in order.
float Polygon(Vec2 p, std::span<const Vec2> corners);
/// A stroke of half width `halfWidth` along the circle arc from angle `from` to `to` (degrees,
/// measured clockwise on the canvas from +x, to > from), with round ends.
float Arc(Vec2 p, Vec2 center, float radius, float from, float to, float halfWidth);
/// The outline of a shape of distance `d`, `halfWidth` to each side of its edge.
inline float Outline(float d, float halfWidth) {
    return std::abs(d) - halfWidth;
}
inline float Union(float a, float b) {
    return std::min(a, b);
}
inline float Subtract(float a, float b) {
    return std::max(a, -b);
}
inline float Intersect(float a, float b) {
    return std::max(a, b);
}
} // namespace Sdf

/// A picture under construction: premultiplied RGBA in floats. Shapes are given as signed distance
/// functions; a pixel's coverage is how much of the 1-pixel-wide edge band lies inside, which makes
/// every edge anti-aliased without supersampling.
class ArtCanvas {
public:
    using Shape = std::function<float(Vec2 p)>; // signed distance in px at pixel centre p

    ArtCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {float(width_), float(height_)}; }
    Vec2 center() const { return size() * 0.5f; }

    /// Paints `color` over the picture where the shape covers it.
    void Fill(const Shape& shape, Color color);
    /// Paints a vertical blend from `top` (at y0) to `bottom` (at y1) where the shape covers it.
    void FillVertical(const Shape& shape, Color top, Color bottom, float y0, float y1);
    /// Removes what the shape covers (holes, cut-outs).
    void Erase(const Shape& shape);

    /// Straight-alpha colour of a pixel.
    Color Pixel(int x, int y) const;

    /// An RGBA32 surface of the picture. Transparent pixels take the colour of their nearest painted
    /// neighbours, so that filtered sampling at the edges does not darken them.
    SDL_Surface* ToSurface() const;

private:
    template <class Paint> void Cover(const Shape& shape, Paint paint);

    int width_;
    int height_;
    std::vector<float> pixels_; // premultiplied r, g, b, a per pixel, rows top to bottom
};

} // namespace eng
