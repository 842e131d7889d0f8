/*
 * Converts between PNG data and RGBA bitmaps through SDL and SDL_image. ReadPng and DecodePng each
 * load a surface and hand it to TakePixels, which converts it and copies it into rows without
 * padding; WritePng wraps such rows in a surface and saves them. Failures return false or an empty
 * optional and put the reason in `error`, which success leaves untouched.
 */
#include "engine/render/Bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace eng {

// Points outside the picture read as transparent black. Inside, with width 10, pixel (3, 2) starts
// at byte (2 * 10 + 3) * 4 = 92.
Color Bitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f};
}

bool WritePng(const Bitmap& image, const std::filesystem::path& file, std::string& error) {
    // The surface below trusts width and height, so a shorter buffer would be read past its end.
    if (image.empty() || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
        error = "no pixels to write to " + file.string();
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Only the error code is tested, because create_directories also returns false when the folder
    // already exists.
    if (ec) {
        error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // The surface only borrows the pixels; the encoder never writes to them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                           32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot wrap the pixels: ") + SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) error = "cannot write " + file.string() + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

namespace {

/// The pixels of a loaded surface as RGBA; frees the surface.
std::optional<Bitmap> TakePixels(SDL_Surface* loaded, const std::string& what, std::string& error) {
    // The conversion makes a new surface, so the loaded one can be freed at once, whether or not
    // it succeeded.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = "cannot convert " + what + ": " + SDL_GetError();
        return std::nullopt;
    }
    Bitmap image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
    // Copied row by row because a surface's pitch may be larger than width * 4.
    for (int y = 0; y < rgba->h; ++y)
        SDL_memcpy(&image.rgba[size_t(y) * size_t(rgba->w) * 4],
                   static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                   size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return image;
}

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

std::optional<Bitmap> ReadPng(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        error = "cannot read " + file.string() + ": " + IMG_GetError();
        return std::nullopt;
    }
    return TakePixels(loaded, file.string(), error);
}

std::optional<Bitmap> DecodePng(std::string_view bytes, std::string& error, int largestSide) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // 24 bytes hold the signature, the chunk length, "IHDR", width and height. The size is tested
    // first so that the comparisons stay within the data.
    if (bytes.size() < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        error = "not a PNG picture";
        return std::nullopt;
    }
    // The size is read from the header first, so that a small file cannot ask for a huge picture.
    const uint32_t width = BigEndian32(p + 16), height = BigEndian32(p + 20);
    if (width == 0 || height == 0 || width > uint32_t(largestSide) || height > uint32_t(largestSide)) {
        error = "the picture's size " + std::to_string(width) + "x" + std::to_string(height) + " is not supported";
        return std::nullopt;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 makes SDL_image close `source`, on failure too. The stream reads `bytes` in place,
    // without a copy.
    SDL_Surface* loaded = source ? IMG_LoadTyped_RW(source, 1, "PNG") : nullptr;
    if (!loaded) {
        error = std::string("the picture could not be decoded: ") + IMG_GetError();
        return std::nullopt;
    }
    return TakePixels(loaded, "the picture", error);
}

} // namespace eng
