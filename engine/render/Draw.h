#pragma once

#include "engine/core/Math.h"

#include <array>
#include <utility>

namespace eng {

class Texture;

// Records of the screen drawing interface. Screen space is pixels of the render target, origin at the
// top-left corner, x to the right, y down.

/// An axis-aligned rectangle in screen pixels.
struct Rect {
    float x = 0.0f;      // px, left edge
    float y = 0.0f;      // px, top edge
    float width = 0.0f;  // px
    float height = 0.0f; // px

    constexpr float right() const { return x + width; }
    constexpr float bottom() const { return y + height; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
    constexpr bool operator==(const Rect&) const = default;
    /// The overlap of two rectangles (zero-sized when they do not overlap).
    static Rect Intersect(const Rect& a, const Rect& b);
};

/// One corner of a triangle: screen position, colour (multiplies the texture) and texture coordinate.
struct Vertex {
    Vec2 position; // px
    Color color;   // 0-1 straight alpha
    Vec2 uv;       // 0-1 across the texture
};

/// A textured, rotated, coloured rectangle.
struct Quad {
    const Texture* texture = nullptr; // none: a plain filled quad
    Vec2 center;                      // px
    Vec2 size;                        // px, before rotation
    float angle = 0.0f;               // degrees, counter-clockwise as seen on screen
    Color color;                      // multiplies the texture
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};  // part of the texture, 0-1
    bool flipX = false;
    bool flipY = false;
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

/// How a text is set: DejaVu Sans at a pixel size.
struct TextStyle {
    float size = 32.0f; // px, the font's em height
    Color color{0.12f, 0.13f, 0.16f, 1.0f};
    bool bold = false;
    TextAlign align = TextAlign::Left;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Top;
    bool wrap = false; // break lines at the box width (else one line per '\n')
};

/// Insets of a texture's corners that keep their size when it is stretched (nine-slice drawing).
struct Border {
    float left = 0.0f;   // px of the texture
    float top = 0.0f;    // px
    float right = 0.0f;  // px
    float bottom = 0.0f; // px

    constexpr bool empty() const { return left <= 0.0f && top <= 0.0f && right <= 0.0f && bottom <= 0.0f; }
};

} // namespace eng
