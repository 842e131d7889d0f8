/*
 * Draws a label in the world by turning its size into pixels and centring the measured text on the
 * transform's screen position.
 */
#include "engine/render/TextRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(TextRenderer);

void TextRenderer::Draw(RenderSystem& render, const CameraView& view) {
    if (text.empty() || color.a <= 0.0f) return;
    TextStyle style;
    // 0.4 m at scale 1 and 100 px per m gives 40 px.
    style.size = size * transform().lossyScale().y * view.pixelsPerUnit;
    // Also skips the negative size that a mirrored scale gives.
    if (style.size < 1.0f) return;
    style.color = color;
    style.bold = bold;
    style.align = TextAlign::Center;
    style.verticalAlign = TextVerticalAlign::Middle;
    const Vec2 extent = render.MeasureText(text, style);
    const Vec2 at = view.WorldToScreen(transform().position().xy());
    render.DrawText(text, {at.x - extent.x * 0.5f, at.y - extent.y * 0.5f, extent.x, extent.y}, style);
}

} // namespace eng
