#pragma once

#include "engine/render/Renderer.h"

#include <string>

namespace eng {

/// Draws one picture centred on its transform, turned with it and scaled by its scale. The sprite is
/// a generated art name ("circle", "limb", ...) or a PNG resource path ("Sprites/Logo.png").
class SpriteRenderer : public Renderer {
    FLIPFALL_COMPONENT(SpriteRenderer, Renderer)
public:
    std::string sprite = "box"; // art name or PNG resource path
    Color color;                // multiplies the picture
    Vec2 size{1.0f, 1.0f};      // m, before the transform's scale
    bool flipX = false;
    bool flipY = false;

    static void Describe(TypeBuilder<SpriteRenderer>& t) {
        t.Field("sprite", &SpriteRenderer::sprite)
            .Field("color", &SpriteRenderer::color)
            .Field("size", &SpriteRenderer::size, FieldBound::nonNegative)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY);
    }

    /// World size after the transform's scale, m (signs dropped).
    Vec2 worldSize() const;
    void Draw(RenderSystem& render, const CameraView& view) override;
};

} // namespace eng
