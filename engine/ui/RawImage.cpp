/*
 * Draws part of a texture, a plain colour or a live camera view into a UI element, with an enabled
 * camera taking precedence over the texture.
 */
#include "engine/ui/RawImage.h"

#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(RawImage);

void RawImage::Describe(TypeBuilder<RawImage>& t) {
    t.Field("texture", &RawImage::texture)
        .Field("uvX", &RawImage::uvX)
        .Field("uvY", &RawImage::uvY)
        .Field("uvWidth", &RawImage::uvWidth)
        .Field("uvHeight", &RawImage::uvHeight)
        .Field("camera", &RawImage::camera);
}

void RawImage::Draw(const UiDrawContext& ctx) const {
    const Color tint = DrawColor(ctx.groupAlpha);
    if (tint.a <= 0.0f) return;
    if (const Camera* view = camera.Get(); view && view->isActiveAndEnabled()) {
        if (tint.a >= 0.999f) ctx.render.DrawCameraView(*view, ctx.placement.ScreenBounds());
        // Returns even when the view was not drawn: at a tint alpha of 0.5 the element stays empty
        // instead of showing the texture.
        return;
    }
    const Texture* picture = texture.empty() ? nullptr : ctx.render.GetTexture(texture);
    const LayoutRect& r = ctx.placement.rect;
    DrawUiRect(ctx.render, picture, ctx.placement.toScreen, r, r, uvRect(), tint);
}

} // namespace eng
