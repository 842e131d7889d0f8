#include "engine/render/Texture.h"

#include <SDL.h>

namespace eng {

Texture::Texture(std::string name, int width, int height, SDL_Texture* texture, Border border)
    : name_(std::move(name)), width_(width), height_(height), texture_(texture), border_(border) {}

Texture::~Texture() {
    if (texture_) SDL_DestroyTexture(texture_);
}

} // namespace eng
