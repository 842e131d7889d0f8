#pragma once

#include "engine/render/Draw.h"

#include <string>

struct SDL_Texture;

namespace eng {

/// A picture the renderer can draw: a generated art picture, a PNG resource or one made at run time.
/// The render system owns every texture; others hold plain pointers that stay valid until the
/// texture is destroyed through the render system (or the render system goes).
class Texture {
public:
    Texture(std::string name, int width, int height, SDL_Texture* texture, Border border);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    int width() const { return width_; }   // px
    int height() const { return height_; } // px
    /// Corner insets kept at their size when the texture is stretched (nine-slice drawing).
    Border border() const { return border_; }
    /// The renderer's texture; none in headless mode, where textures only carry their size.
    SDL_Texture* sdl() const { return texture_; }

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    SDL_Texture* texture_ = nullptr;
    Border border_;
};

} // namespace eng
