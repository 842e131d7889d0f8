// The stunts' icons: one picture per stunt, drawn from the stunt's own pose.

#include "engine/core/Engine.h"
#include "engine/render/Art.h"
#include "game/core/GameData.h"
#include "game/stickman/StuntIcons.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <map>

namespace {

/// Coverage of one picture, 0-1 per pixel.
using Coverage = std::vector<float>;

Coverage CoverageOf(const SDL_Surface& s) {
    Coverage out;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            out.push_back(float(static_cast<const uint8_t*>(s.pixels)[size_t(y) * size_t(s.pitch) + size_t(x) * 4 + 3]) /
                          255.0f);
    return out;
}

/// Width over height of what the picture covers.
float Aspect(const Coverage& c, int size) {
    int left = size, right = -1, top = size, bottom = -1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (c[size_t(y * size + x)] > 0.5f) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < left ? 0.0f : float(right - left + 1) / float(bottom - top + 1);
}

TEST(StuntIcons, EveryStuntHasItsOwnIconDrawnFromItsPose) {
    eng::Engine engine;
    std::map<std::string, Coverage> icons;
    for (const StuntInfo& stunt : GameData::GetStuntsInfo()) {
        if (stunt.technicalStuntName.empty()) continue;
        SCOPED_TRACE(stunt.technicalStuntName);
        const std::string name = StuntIcons::IconOf(stunt.technicalStuntName);
        EXPECT_EQ(name, StuntIcons::kPrefix + stunt.technicalStuntName);
        const SDL_Surface* picture = eng::Art::Surface(name);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->w, StuntIcons::kSize);
        EXPECT_EQ(picture->h, StuntIcons::kSize);
        EXPECT_EQ(eng::Art::Surface(name), picture) << "drawn once and kept";
        icons[stunt.technicalStuntName] = CoverageOf(*picture);
    }
    ASSERT_EQ(icons.size(), 18u);
    // No two stunts share a picture.
    for (auto a = icons.begin(); a != icons.end(); ++a)
        for (auto b = std::next(a); b != icons.end(); ++b) {
            float differ = 0.0f;
            for (size_t i = 0; i < a->second.size(); ++i)
                differ += std::abs(a->second[i] - b->second[i]);
            EXPECT_GT(differ, 200.0f) << a->first << " and " << b->first;
        }
    // The pose shows: the stretch stands tall, the flip is tucked into a ball, the half folds flat.
    EXPECT_LT(Aspect(icons["stunt_stretch_0"], StuntIcons::kSize), 0.5f);
    EXPECT_GT(Aspect(icons["stunt_flip_0"], StuntIcons::kSize), 0.7f);
    EXPECT_GT(Aspect(icons["stunt_half_0"], StuntIcons::kSize), 1.1f);

    EXPECT_EQ(StuntIcons::IconOf("stunt_none"), "");
    EXPECT_EQ(eng::Art::Surface(std::string(StuntIcons::kPrefix) + "stunt_none"), nullptr);
}

} // namespace
