/*
 * Computes the overlap of two screen rectangles; where they lie apart, the negative extent is
 * clamped to zero.
 */
#include "engine/render/Draw.h"

#include <algorithm>

namespace eng {

Rect Rect::Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

} // namespace eng
