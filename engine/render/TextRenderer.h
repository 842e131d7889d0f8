#pragma once

#include "engine/render/Renderer.h"

#include <string>

namespace eng {

/// A line of text standing in the world (a label over a figure): centred on its transform, upright
/// whatever the transform's turn, its size in metres so that it scales with the camera.
class TextRenderer : public Renderer {
    FLIPFALL_COMPONENT(TextRenderer, Renderer)
public:
    std::string text;
    float size = 0.4f; // m, the font's em height
    Color color;
    bool bold = true;

    static void Describe(TypeBuilder<TextRenderer>& t) {
        t.Field("text", &TextRenderer::text)
            .Field("size", &TextRenderer::size)
            .Field("color", &TextRenderer::color)
            .Field("bold", &TextRenderer::bold);
    }

    void Draw(RenderSystem& render, const CameraView& view) override;
};

} // namespace eng
