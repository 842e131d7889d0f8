#pragma once

#include "engine/ui/Graphic.h"

#include <string>

#include "engine/render/Camera.h"

namespace eng {

/// A texture drawn as it is (no slicing or fill), showing the part `uvRect` of it: pictures fetched
/// or rendered at run time, previews. With a camera it shows what that camera sees instead, while the
/// camera is enabled and the image is fully shown (a live preview does not fade).
class RawImage final : public Graphic {
    FLIPFALL_COMPONENT(RawImage, Graphic)
public:
    std::string texture;   // texture name (art, PNG resource, or made at run time); empty: plain colour
    float uvX = 0.0f;      // left of the shown part, 0-1 of the texture's width
    float uvY = 0.0f;      // top of the shown part, 0-1 of its height
    float uvWidth = 1.0f;  // 0-1
    float uvHeight = 1.0f; // 0-1
    Ref<Camera> camera;    // a camera that renders to an image; none: the texture

    static void Describe(TypeBuilder<RawImage>& t);

    Rect uvRect() const { return {uvX, uvY, uvWidth, uvHeight}; }
    void SetUvRect(const Rect& uv) { uvX = uv.x, uvY = uv.y, uvWidth = uv.width, uvHeight = uv.height; }

    void Draw(const UiDrawContext& context) const override;
};

} // namespace eng
