/*
 * Checks the built-in pictures at three stages: the finished SDL surfaces of the art table, the
 * canvas that draws shapes with soft edges, and the textures the render system makes. The first
 * and last tests look pictures up by name, where an unknown name gives null. Only the texture test
 * needs a renderer, which it opens offscreen.
 */
#include "engine/render/Art.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ArtCanvas.h"
#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <set>

namespace eng {
namespace {

// Rows are pitch bytes apart, which can be more than width * 4. RGBA32 stores R, G, B, A in that
// byte order on any machine, so alpha is byte 3: with a pitch of 256, pixel (2, 1) has it at 256 +
// 8 + 3 = 267. The coordinates are not range-checked.
uint8_t AlphaAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[size_t(y) * size_t(s->pitch) + size_t(x) * 4 + 3];
}

TEST(Art, EveryPictureIsDrawnAtItsSizeWithCoverageAndClearCorners) {
    std::set<std::string> names;
    // Pictures that fill their whole canvas on purpose: plain fills and stripes, the sky, the ground
    // faces (which tile), and skylines that stand on the picture's bottom corners.
    const std::set<std::string> solid{"white",         "box",           "line",          "hazard-stripes",
                                      "sky",           "city",          "factory",       "ground-meadow",
                                      "ground-forest", "ground-city",   "ground-factory", "ground-desert",
                                      "ground-snow"};
    for (const ArtEntry& entry : Art::Entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "duplicate name";
        const SDL_Surface* s = Art::Surface(entry.name);
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, entry.width);
        EXPECT_EQ(s->h, entry.height);
        EXPECT_EQ(s->format->format, Uint32(SDL_PIXELFORMAT_RGBA32));
        int opaque = 0, clear = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const uint8_t a = AlphaAt(s, x, y);
                // Each comparison adds 0 or 1; partly covered edge pixels count towards neither
                // total.
                opaque += a == 255;
                clear += a == 0;
            }
        EXPECT_GT(opaque, 0) << "nothing solid";
        if (!solid.count(entry.name)) {
            EXPECT_GT(clear, 0) << "nothing transparent";
            // Below 255 rather than 0, so a corner may be touched by a soft edge but not be solid.
            EXPECT_LT(AlphaAt(s, 0, 0), 255);
            EXPECT_LT(AlphaAt(s, s->w - 1, s->h - 1), 255);
        }
        // Opposite borders may meet but not overlap, or no room would be left between them.
        EXPECT_LE(entry.border.left + entry.border.right, float(entry.width));
        EXPECT_LE(entry.border.top + entry.border.bottom, float(entry.height));
        // Compares addresses, not contents: a second lookup must return the very same surface.
        EXPECT_EQ(Art::Surface(entry.name), s) << "drawn once and kept";
    }
    // The loop above sees only entries that exist, so a removed or renamed picture would slip
    // through without this list.
    for (const char* needed :
         {"limb", "box", "circle", "arrow", "skull", "broken-weapon", "coin", "healthbar-frame",
          "healthbar-fill", "button", "button-pressed", "icon-rotate-left", "icon-rotate-right", "icon-jump",
          "icon-menu", "icon-restart", "icon-skip", "icon-pause", "icon-stunt"})
        EXPECT_TRUE(Art::Has(needed)) << needed;
    EXPECT_EQ(Art::Surface("no-such-art"), nullptr);
}

TEST(Art, EdgesAreAntiAliased) {
    // A disc of radius 20 centred on row 32 of a 64 px canvas: the pixels its edge crosses are partly
    // covered, in proportion to how far inside their centres lie.
    ArtCanvas canvas(64, 64);
    // Pixel centres lie at +0.5, so y = 32.5 puts the disc's centre level with those of row 32.
    // Coverage is 0.5 minus the signed distance, kept within 0 to 1: pixel 51 has its centre at
    // 51.5, distance 19.5 - 20 = -0.5, which gives 1.
    canvas.Fill([](Vec2 p) { return Sdf::Circle(p, {32, 32.5f}, 20.0f); }, Palette::kWhite);
    EXPECT_FLOAT_EQ(canvas.Pixel(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(canvas.Pixel(2, 2).a, 0.0f);
    EXPECT_NEAR(canvas.Pixel(51, 32).a, 1.0f, 1e-5f); // centre 19.5 px out: inside by 0.5
    EXPECT_NEAR(canvas.Pixel(52, 32).a, 0.0f, 1e-5f); // centre 20.5 px out
    ArtCanvas half(64, 64);
    half.Fill([](Vec2 p) { return Sdf::Circle(p, {32, 32.5f}, 20.5f); }, Palette::kWhite);
    // The edge now passes exactly through the pixel's centre: distance 20.5 - 20.5 = 0 gives half
    // coverage.
    EXPECT_NEAR(half.Pixel(52, 32).a, 0.5f, 1e-3f);
}

TEST(Art, TexturesCarryTheSizeAndBorderOfTheirPicture) {
    Engine engine;
    Log::Clear();
    RenderSystem& render = RenderSystem::Of(engine);
    ASSERT_TRUE(render.OpenOffscreen(64, 64));
    const Texture* button = render.GetTexture("button");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->sdl(), nullptr);
    EXPECT_EQ(button->width(), Art::Find("button")->width);
    EXPECT_EQ(button->border().bottom, Art::Find("button")->border.bottom);
    // The same pointer again: the texture is made once and then reused.
    EXPECT_EQ(render.GetTexture("button"), button);
    EXPECT_EQ(render.GetTexture("not-a-picture"), nullptr);
    EXPECT_TRUE(Log::Contains("Unknown sprite 'not-a-picture'"));
}

} // namespace
} // namespace eng
