/*
 * Ties a picture's size and border to the SDL texture that holds it.
 */
#include "engine/render/Texture.h"

#include <SDL.h>

#include "engine/render/PictureCopier.h"

namespace eng {

Texture::Texture(std::string name, int width, int height, SDL_Texture* texture, Border border)
    : name_(std::move(name)), width_(width), height_(height), texture_(texture), border_(border) {}

// The place on the page is kept as shares of it: 64 px wide at x 128 on a 512 px page gives area x
// 0.25, width 0.125.
Texture::Texture(std::string name, int width, int height, SDL_Texture* page, int x, int y, int pageWidth,
                 int pageHeight, Border border, std::optional<Color> plainMiddle)
    : name_(std::move(name)), width_(width), height_(height), texture_(page), ownsTexture_(false),
      area_{float(x) / float(pageWidth), float(y) / float(pageHeight), float(width) / float(pageWidth),
            float(height) / float(pageHeight)},
      border_(border), plainMiddle_(plainMiddle) {}

Texture::~Texture() {
    // Other pictures may still draw from a shared page, so it is left alone.
    if (texture_ && ownsTexture_) SDL_DestroyTexture(texture_);
}

} // namespace eng
