#include "engine/render/PictureCopier.h"
#include "engine/render/PixelSpans.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace eng {
namespace {

/// Pixels of every kind of alpha: clear, opaque and between, in random colours.
std::vector<uint32_t> RandomPixels(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(n);
    for (uint32_t& p : pixels) {
        p = uint32_t(random());
        switch (random() % 4) {
        case 0: p &= 0x00ffffffu; break;
        case 1: p |= 0xff000000u; break;
        default: break;
        }
    }
    return pixels;
}

TEST(PixelSpans, RunsOfEveryLengthGiveThePixelsBlendedOneAtATime) {
    // Lengths around the four pixels the fast forms take at a time, and long ones.
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 1280}) {
        const std::vector<uint32_t> target = RandomPixels(size_t(n), uint32_t(n) + 1);
        const std::vector<uint32_t> source = RandomPixels(size_t(n), uint32_t(n) + 1000);
        for (uint32_t fade : {255u, 204u, 128u, 1u, 0u}) {
            std::vector<uint32_t> blended = target;
            BlendPixels(blended.data(), source.data(), n, fade);
            for (int i = 0; i < n; ++i) {
                const uint32_t s = fade == 255 ? source[size_t(i)] : Faded(source[size_t(i)], fade);
                ASSERT_EQ(blended[size_t(i)], BlendPixel(s, target[size_t(i)])) << "n " << n << " fade " << fade << " at " << i;
            }
        }
        for (uint32_t color : {0x80204060u, 0x01ffffffu, 0xfe123456u, 0xff8fc3eau}) {
            std::vector<uint32_t> blended = target, filled = target;
            BlendSpan(blended.data(), n, color);
            FillSpan(filled.data(), n, color);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(blended[size_t(i)], BlendPixel(color, target[size_t(i)])) << "n " << n << " at " << i;
                ASSERT_EQ(filled[size_t(i)], color);
            }
        }
    }
}

/// A sky: rows of one colour each, opaque at the top, clear at the bottom.
std::shared_ptr<PixelImage> Sky() {
    auto sky = std::make_shared<PixelImage>();
    sky->width = 4;
    sky->height = 64;
    for (int y = 0; y < sky->height; ++y) {
        const uint32_t alpha = uint32_t(std::clamp(255 - (y - 16) * 8, 0, 255));
        sky->argb.insert(sky->argb.end(), size_t(sky->width), (alpha << 24) | 0xffffffu);
    }
    return sky;
}

/// A hill: clear above a bumpy skyline, white below it, soft at the edge.
std::shared_ptr<PixelImage> Hill() {
    auto hill = std::make_shared<PixelImage>();
    hill->width = 64;
    hill->height = 32;
    for (int y = 0; y < hill->height; ++y)
        for (int x = 0; x < hill->width; ++x) {
            const int top = 8 + (x * 7 % 13);
            const uint32_t alpha = uint32_t(std::clamp((y - top) * 96, 0, 255));
            hill->argb.push_back((alpha << 24) | 0xffffffu);
        }
    return hill;
}

struct Target {
    Target() : surface(SDL_CreateRGBSurfaceWithFormat(0, 160, 90, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Target() { SDL_FreeSurface(surface); }
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            pixels.insert(pixels.end(), row, row + surface->w);
        }
        return pixels;
    }
    SDL_Surface* surface;
};

TEST(PictureCopier, RowsClearedLaterGiveThePictureOfRowsClearedAtOnce) {
    // A sky across the whole target and hills over part of it, at a new size each frame as a
    // zooming camera draws them: the copier that owes the cleared rows gives the same pixels as one
    // drawing over a target cleared beforehand, whichever part of each row the copies cover.
    const auto sky = Sky(), hill = Hill();
    const uint32_t clear = 0xffe8f2f8u;
    const SDL_Color tint{143, 195, 234, 255};
    const SDL_Rect all{0, 0, 160, 90};
    for (int frame = 0; frame < 3; ++frame) {
        Target owed, written;
        PictureCopier later, atOnce;
        later.ClearTarget(*owed.surface, clear);
        SDL_FillRect(written.surface, nullptr, clear);
        for (auto [copier, target] : {std::pair{&later, &owed}, std::pair{&atOnce, &written}}) {
            const int h = 120 + frame * 7;
            copier->Copy(*target->surface, sky, {{0, 0, 4, 64, 0, 0, 200, h}}, -20, -10, 200, h, tint, all);
            const int w = 90 + frame * 5;
            copier->Copy(*target->surface, hill, {{0, 0, 64, 32, 0, 0, w, w / 2}}, 30, 40, w, w / 2,
                         {211, 228, 234, 255}, all);
            // A row wholly covered by an opaque picture of one colour, then a faded one over it.
            copier->Copy(*target->surface, sky, {{0, 0, 4, 8, 0, 0, 160, 6}}, 0, 80, 160, 6, {40, 40, 40, 255}, all);
            copier->Copy(*target->surface, sky, {{0, 0, 4, 8, 0, 0, 160, 3}}, 0, 82, 160, 3, {200, 90, 40, 128}, all);
            copier->Settle();
            copier->EndFrame();
        }
        ASSERT_EQ(owed.Pixels(), written.Pixels()) << "frame " << frame;
    }
}

} // namespace
} // namespace eng
