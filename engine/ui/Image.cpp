/*
 * Draws a picture or a plain colour into an element's rectangle, whole, nine-sliced or partly
 * filled. Draw sends sliced textures with a border straight to the renderer; otherwise the
 * rectangle may first shrink to the picture's shape, and for filled images FillPolygon then cuts
 * it to the fill amount. Radial fills are drawn as a polygon, straight fills and whole pictures as
 * a rectangle. FitAspect and FillPolygon work on their arguments alone.
 */
#include "engine/ui/Image.h"

#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Image);

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::imageType)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

LayoutRect Image::FitAspect(const LayoutRect& rect, Vec2 textureSize, Vec2 pivot) {
    if (textureSize.x <= 0.0f || textureSize.y <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f)
        return rect;
    const float pictureRatio = textureSize.x / textureSize.y;
    LayoutRect out = rect;
    // A 200 by 100 rect with a square picture becomes 100 wide. The 100 left over is split by the
    // pivot: 0.5 moves xMin by 50, 0 keeps the left edge.
    if (rect.width / rect.height > pictureRatio) {
        out.width = rect.height * pictureRatio;
        out.xMin += (rect.width - out.width) * pivot.x;
    } else {
        out.height = rect.width / pictureRatio;
        out.yMin += (rect.height - out.height) * pivot.y;
    }
    return out;
}

namespace {

/// Where a ray from the rectangle's centre at `degrees` leaves it.
Vec2 EdgePoint(const LayoutRect& rect, float degrees) {
    const Vec2 c = rect.center();
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    const float r = degrees * kDeg2Rad;
    const float dx = std::cos(r), dy = std::sin(r);
    // Distances along the ray to the vertical and the horizontal sides; it leaves at the nearer.
    // In a 200 by 100 rect at 45 degrees they are 141.4 and 70.7, so it exits (50, 50) from the
    // centre. The 1e30 avoids dividing by almost zero and lets the other distance win.
    const float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
    const float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
    const float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

} // namespace

// Writes the outline of the visible part to `out` and returns its point count, 0 for an empty
// fill. `out` needs room for 7 points: the centre, the start, up to 4 corners and the end.
int Image::FillPolygon(const LayoutRect& rect, FillMethod method, int origin, float amount, bool clockwise,
                       Vec2* out) {
    amount = Clamp01(amount);
    if (amount <= 0.0f) return 0;
    const float x0 = rect.xMin, y0 = rect.yMin, x1 = rect.xMin + rect.width, y1 = rect.yMin + rect.height;
    if (method == FillMethod::Horizontal) {
        const float w = rect.width * amount;
        const float a = origin == FillOrigin::kRight ? x1 - w : x0,
                    b = origin == FillOrigin::kRight ? x1 : x0 + w;
        // Lower left first, upper right third: Draw rebuilds the rectangle from out[0] and out[2].
        out[0] = {a, y0}, out[1] = {b, y0}, out[2] = {b, y1}, out[3] = {a, y1};
        return 4;
    }
    if (method == FillMethod::Vertical) {
        const float h = rect.height * amount;
        const float a = origin == FillOrigin::kTop ? y1 - h : y0,
                    b = origin == FillOrigin::kTop ? y1 : y0 + h;
        out[0] = {x0, a}, out[1] = {x1, a}, out[2] = {x1, b}, out[3] = {x0, b};
        return 4;
    }
    // Radial: a fan about the centre from the origin's direction, through every corner it passes.
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f}; // bottom, right, top, left
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float sweep = amount * 360.0f * (clockwise ? -1.0f : 1.0f);
    const Vec2 c = rect.center();
    const float cornerAngles[4] = {
        std::atan2(y1 - c.y, x1 - c.x) * kRad2Deg, std::atan2(y1 - c.y, x0 - c.x) * kRad2Deg,
        std::atan2(y0 - c.y, x0 - c.x) * kRad2Deg, std::atan2(y0 - c.y, x1 - c.x) * kRad2Deg};
    int n = 0;
    out[n++] = c;
    out[n++] = EdgePoint(rect, start);
    // Corners in sweep order: their angles measured from the start along the sweep direction.
    float offsets[4];
    for (int i = 0; i < 4; ++i) {
        float d = clockwise ? start - cornerAngles[i] : cornerAngles[i] - start;
        d = WrapAngle360(d);
        offsets[i] = d;
    }
    int order[4] = {0, 1, 2, 3};
    std::sort(order, order + 4, [&](int a, int b) { return offsets[a] < offsets[b]; });
    // For a square filled 0.25 clockwise from the bottom, the sweep covers 90 degrees and the
    // corner offsets are 45, 135, 225 and 315. Just the bottom-left corner lies inside, giving
    // centre, bottom middle, that corner, left middle.
    for (int i : order)
        if (offsets[i] > 0.0f && offsets[i] < std::abs(sweep)) out[n++] = EdgePoint(rect, cornerAngles[i]);
    out[n++] = EdgePoint(rect, start + sweep);
    return n;
}

void Image::Draw(const UiDrawContext& ctx) const {
    const Color tint = DrawColor(ctx.groupAlpha);
    if (tint.a <= 0.0f) return;
    const Texture* texture = sprite.empty() ? nullptr : ctx.render.GetTexture(sprite);
    const Vec2 textureSize = texture ? Vec2{float(texture->width()), float(texture->height())} : Vec2{};
    const Placement& p = ctx.placement;
    const Rect fullUv{0.0f, 0.0f, 1.0f, 1.0f};
    LayoutRect rect = p.rect;
    // The pivot is where the frame's origin falls within the rectangle: xMin -30 at width 100
    // gives 0.3. An empty rectangle takes the middle, as the division would fail.
    const Vec2 pivot = rect.width != 0.0f && rect.height != 0.0f
                           ? Vec2{-rect.xMin / rect.width, -rect.yMin / rect.height}
                           : Vec2{0.5f, 0.5f};

    // A texture without a border falls through and is stretched whole, with preserveAspect still
    // ignored.
    if (imageType == ImageType::Sliced && texture && !texture->border().empty()) {
        const float ppu = pixelsPerUnitMultiplier > 1e-4f ? pixelsPerUnitMultiplier : 1.0f;
        // Turned elements (a bar laid on its side) keep their corners too.
        Quad frame = ScreenQuad(p.toScreen, rect);
        frame.texture = texture;
        frame.color = tint;
        // At 2 px per unit, a multiplier of 4 passes a scale of 0.5.
        ctx.render.DrawNineSlice(frame, p.toScreen.UniformScale() / ppu);
        return;
    }
    if (preserveAspect && texture && imageType != ImageType::Sliced)
        rect = FitAspect(rect, textureSize, pivot);
    if (imageType == ImageType::Filled && fillMethod == FillMethod::Radial360) {
        Vec2 points[8];
        const int n = FillPolygon(rect, fillMethod, fillOrigin, fillAmount, fillClockwise, points);
        DrawUiPolygon(ctx.render, texture, p.toScreen, rect, fullUv, std::span<const Vec2>(points, size_t(n)),
                      tint);
        return;
    }
    // Straight fills are a part of the rectangle showing the same part of the picture.
    LayoutRect part = rect;
    if (imageType == ImageType::Filled) {
        Vec2 corners[8];
        // Straight fills yield 4 points or, at amount 0, none; then nothing is drawn.
        if (FillPolygon(rect, fillMethod, fillOrigin, fillAmount, fillClockwise, corners) != 4) return;
        part = {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
    }
    DrawUiRect(ctx.render, texture, p.toScreen, rect, part, fullUv, tint);
}

} // namespace eng
