#pragma once

#include "engine/render/Renderer.h"

#include <array>
#include <string>

namespace eng {

class Texture;

/// How a sprite covers its size: the whole picture stretched; nine-sliced so that the picture's
/// corners keep their shape however long the sprite is (platforms, ramps); or tiled, the border kept
/// as in Sliced and the middle (and the edges along their length) repeated at the picture's own size,
/// so that a textured ground face keeps its grain however large it is.
enum class SpriteDrawMode { Simple, Sliced, Tiled };

template <> struct EnumNames<SpriteDrawMode> {
    static constexpr std::array<std::pair<SpriteDrawMode, const char*>, 3> entries{
        {{SpriteDrawMode::Simple, "Simple"},
         {SpriteDrawMode::Sliced, "Sliced"},
         {SpriteDrawMode::Tiled, "Tiled"}}};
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
    float pixelsPerUnit = 100.0f; // Sliced, Tiled: picture px per m, the size of the kept corners and tiles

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

private:
    void DrawTiled(RenderSystem& render, const CameraView& view, const Texture& texture);
};

} // namespace eng
