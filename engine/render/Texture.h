#pragma once

#include "engine/render/Draw.h"

#include <memory>
#include <optional>
#include <string>

struct SDL_Texture;

namespace eng {

struct PixelImage;

/// A picture the renderer can draw: a generated art picture, a PNG resource or one made at run time.
/// The render system owns every texture; others hold plain pointers that stay valid until the
/// texture is destroyed through the render system (or the render system goes). Generated art shares
/// atlas pages, so that sprites and interface pieces of many pictures are drawn in one batch.
class Texture {
public:
    /// A picture with a renderer texture of its own, destroyed with it.
    Texture(std::string name, int width, int height, SDL_Texture* texture, Border border);
    /// A picture of `width` x `height` px at (`x`, `y`) px of an atlas page of `pageWidth` x
    /// `pageHeight` px, which the render system keeps.
    Texture(std::string name, int width, int height, SDL_Texture* page, int x, int y, int pageWidth,
            int pageHeight, Border border, std::optional<Color> plainMiddle);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    int width() const { return width_; }   // px
    int height() const { return height_; } // px
    /// Corner insets kept at their size when the texture is stretched (nine-slice drawing).
    Border border() const { return border_; }
    /// The renderer's texture (the atlas page for a picture on one); none in headless mode, where
    /// textures only carry their size.
    SDL_Texture* sdl() const { return texture_; }
    /// Where the picture lies on sdl(), 0-1 across it: all of it, or the picture's place on its page.
    const Rect& area() const { return area_; }
    /// The one colour of every pixel within the border (of the whole picture when it has none), when
    /// they are all alike: such a part draws as a plain fill of it. Known for pictures on an atlas page.
    const std::optional<Color>& plainMiddle() const { return plainMiddle_; }
    /// A point of the picture (0-1 across it) as a point of sdl().
    Vec2 OnTexture(Vec2 uv) const { return {area_.x + uv.x * area_.width, area_.y + uv.y * area_.height}; }
    /// The pixels of sdl() kept in memory, for the offscreen target, which copies pictures itself;
    /// none elsewhere.
    const std::shared_ptr<const PixelImage>& pixels() const { return pixels_; }
    void SetPixels(std::shared_ptr<const PixelImage> pixels) { pixels_ = std::move(pixels); }

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    SDL_Texture* texture_ = nullptr;
    bool ownsTexture_ = true;
    Rect area_{0.0f, 0.0f, 1.0f, 1.0f};
    Border border_;
    std::optional<Color> plainMiddle_;
    std::shared_ptr<const PixelImage> pixels_;
};

} // namespace eng
