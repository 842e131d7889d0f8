#include "engine/render/SpriteRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(SpriteRenderer);

Vec2 SpriteRenderer::worldSize() const {
    const Vec3 s = transform().lossyScale();
    return {std::abs(size.x * s.x), std::abs(size.y * s.y)};
}

void SpriteRenderer::Draw(RenderSystem& render, const CameraView& view) {
    if (color.a <= 0.0f) return;
    const Texture* texture = render.GetTexture(sprite);
    if (!texture) return;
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

} // namespace eng
