#pragma once

#include "engine/render/Renderer.h"

#include <string>

namespace eng {

/// How a sprite covers its size: the whole picture stretched, or nine-sliced so that the picture's
/// corners keep their shape however long the sprite is (platforms, ramps).
enum class SpriteDrawMode { Simple, Sliced };

template <> struct EnumNames<SpriteDrawMode> {
    static constexpr std::array<std::pair<SpriteDrawMode, const char*>, 2> entries{
        {{SpriteDrawMode::Simple, "Simple"}, {SpriteDrawMode::Sliced, "Sliced"}}};
};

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
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    float pixelsPerUnit = 100.0f; // Sliced: picture px per m, which sets how large the kept corners are

    static void Describe(TypeBuilder<SpriteRenderer>& t) {
        t.Field("sprite", &SpriteRenderer::sprite)
            .Field("color", &SpriteRenderer::color)
            .Field("size", &SpriteRenderer::size, FieldBound::nonNegative)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY)
            .Field("drawMode", &SpriteRenderer::drawMode)
            .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
    }

    /// World size after the transform's scale, m (signs dropped).
    Vec2 worldSize() const;
    void Draw(RenderSystem& render, const CameraView& view) override;
};

} // namespace eng
