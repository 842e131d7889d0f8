#include "engine/render/SpriteRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <vector>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(SpriteRenderer);

namespace {

/// One run of a sliced or tiled sprite along one axis: where it lies (m from the start edge) and which
/// part of the picture it shows (0-1 from the same edge).
struct Span {
    float from, to; // m
    float u0, u1;   // share of the picture
};

/// The runs along one axis of `length` m: the start border, repeats of the picture's middle at its own
/// length (the last one cut short), the end border. Borders larger than the length shrink evenly.
void Spans(float length, float startPx, float endPx, float picturePx, float pixelsPerUnit,
           std::vector<Span>& out) {
    out.clear();
    const float ppu = std::max(pixelsPerUnit, 1e-3f);
    float start = startPx / ppu, end = endPx / ppu;
    if (start + end > length && start + end > 0.0f) {
        const float k = length / (start + end);
        start *= k;
        end *= k;
    }
    const float u0 = startPx / picturePx, u1 = 1.0f - endPx / picturePx;
    if (start > 0.0f) out.push_back({0.0f, start, 0.0f, u0});
    const float middleEnd = length - end;
    const float tile = (picturePx - startPx - endPx) / ppu; // m of one repeat
    if (tile <= 1e-4f) {
        if (middleEnd > start) out.push_back({start, middleEnd, u0, u1});
    } else {
        // Whole tiles from the start; the last one cut short.
        for (float x = start; x < middleEnd - 1e-4f; x += tile) {
            const float to = std::min(x + tile, middleEnd);
            out.push_back({x, to, u0, u0 + (u1 - u0) * (to - x) / tile});
        }
    }
    if (end > 0.0f) out.push_back({middleEnd, length, 1.0f - endPx / picturePx, 1.0f});
}

} // namespace

Vec2 SpriteRenderer::worldSize() const {
    const Vec3 s = transform().lossyScale();
    return {std::abs(size.x * s.x), std::abs(size.y * s.y)};
}

void SpriteRenderer::Draw(RenderSystem& render, const CameraView& view) {
    if (color.a <= 0.0f) return;
    const Texture* texture = render.GetTexture(sprite);
    if (!texture) return;
    if (drawMode == SpriteDrawMode::Tiled) {
        DrawTiled(render, view, *texture);
        return;
    }
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    const Vec2 world{size.x * scale.x, size.y * scale.y};
    Quad quad;
    quad.texture = texture;
    quad.center = view.WorldToScreen(t.position().xy());
    quad.size = Vec2{std::abs(world.x), std::abs(world.y)} * view.pixelsPerUnit;
    quad.angle = t.angle();
    quad.color = color;
    // A negative scale mirrors the picture.
    quad.flipX = flipX != (world.x < 0.0f);
    quad.flipY = flipY != (world.y < 0.0f);
    if (drawMode == SpriteDrawMode::Sliced && pixelsPerUnit > 0.0f)
        render.DrawNineSlice(quad, view.pixelsPerUnit / pixelsPerUnit);
    else
        render.DrawQuad(quad);
}

void SpriteRenderer::DrawTiled(RenderSystem& render, const CameraView& view, const Texture& texture) {
    const Vec2 world = worldSize();
    if (world.x <= 0.0f || world.y <= 0.0f) return;
    const Border b = texture.border();
    const float tw = float(std::max(1, texture.width())), th = float(std::max(1, texture.height()));
    static thread_local std::vector<Span> columns, rows;
    Spans(world.x, b.left, b.right, tw, pixelsPerUnit, columns);
    Spans(world.y, b.top, b.bottom, th, pixelsPerUnit, rows);

    const Transform& t = transform();
    const Vec2 center = t.position().xy();
    const Rotation turn = t.rotation();
    // Neighbouring pieces overlap by a pixel and a half, so that however their edges round no seam of
    // what lies behind shows between them.
    const float bleed = 1.5f;
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            // Local offset of the piece's centre from the sprite's centre; rows run from the top.
            const Vec2 local{(column.from + column.to) * 0.5f - world.x * 0.5f,
                             world.y * 0.5f - (row.from + row.to) * 0.5f};
            Quad quad;
            quad.texture = &texture;
            quad.center = view.WorldToScreen(center + turn * local);
            quad.size =
                Vec2{column.to - column.from, row.to - row.from} * view.pixelsPerUnit + Vec2{bleed, bleed};
            quad.angle = t.angle();
            quad.color = color;
            quad.uv = {column.u0, row.u0, column.u1 - column.u0, row.u1 - row.u0};
            render.DrawQuad(quad);
        }
    }
}

} // namespace eng
