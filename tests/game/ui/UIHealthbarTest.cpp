/*
 * Checks a health bar that moves its value towards a target over several frames and scales the
 * height of a strip to match. SetValue clamps the target and raises the calculate flag; each frame
 * then brings the value closer until it is within 0.01, where the flag drops and the bar rests.
 * The strip's image is switched off when the bar runs empty and on again when it refills.
 */
#include "game/ui/UIHealthbar.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds a full bar over a strip of 32 by 500. The strip gets its size before the bar is finished,
// because the bar takes that size as its measure of full.
class UIHealthbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::SceneObject& stripObject = engine.CreateObject("strip");
        strip = &eng::UIRect::Of(stripObject);
        strip->SetSizeDelta({32, 500});
        image = stripObject.AddComponent<eng::Image>();
        // Held under construction until healthbarStrip is set, since finishing the object already
        // reads the strip.
        eng::SceneObject& barObject = engine.CreateObjectUnderConstruction("bar");
        bar = barObject.AddComponent<UIHealthbar>();
        bar->healthbarStrip = strip;
        engine.FinishConstruction(barObject); // the strip's first size is taken here
    }
    /// Frames until the bar stops or `limit` frames passed; returns the frames run.
    int Settle(int limit = 600) {
        int n = 0;
        // A bar that never comes to rest ends at the limit, 10 s at 60 frames a second, so a
        // result below 600 means that it stopped by itself.
        while (bar->calculate && n < limit)
            engine.RunFrame(1.0f / 60.0f), ++n;
        return n;
    }

    eng::Engine engine;
    eng::UIRect* strip = nullptr;
    eng::Image* image = nullptr;
    UIHealthbar* bar = nullptr;
};

TEST_F(UIHealthbarTest, GlidesToHalfStopsWithinThePrecisionAndKeepsTheWidth) {
    EXPECT_EQ(bar->startSizeDelta, (eng::Vec2{32, 500}));
    bar->SetValue(0.5f);
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_LT(bar->value, 1.0f);
    EXPECT_GT(bar->value, 0.5f); // a glide, not a jump
    const int frames = Settle();
    EXPECT_LT(frames, 600);
    EXPECT_FALSE(bar->calculate);
    EXPECT_LT(std::abs(bar->value - 0.5f), 0.01f);
    const float stopped = bar->value;
    // Half a second more shows that a resting bar does not creep on towards the exact target.
    for (int i = 0; i < 30; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bar->value, stopped);
    EXPECT_FLOAT_EQ(strip->sizeDeltaX, 32.0f);
    // The bar may rest anywhere within 0.01 of one half, up to 5 units of height from 250, so the
    // height is compared with the value it stopped at.
    EXPECT_NEAR(strip->sizeDeltaY, stopped * 500.0f, 1e-3f);
}

TEST_F(UIHealthbarTest, ClampsItsTargetHidesAnEmptyStripAndShowsItWhenRefilled) {
    bar->SetValue(-3.0f);
    EXPECT_FLOAT_EQ(bar->targetValue, 0.0f);
    Settle();
    EXPECT_LT(bar->value, 0.01f);
    // Hidden although the value may rest slightly above zero.
    EXPECT_FALSE(image->enabled());
    bar->SetValue(7.0f);
    EXPECT_FLOAT_EQ(bar->targetValue, 1.0f);
    Settle();
    EXPECT_GT(bar->value, 0.99f);
    EXPECT_TRUE(image->enabled());
    EXPECT_NEAR(strip->sizeDeltaY, bar->value * 500.0f, 1e-3f);
}

TEST_F(UIHealthbarTest, WaitsWhileTheGameIsPaused) {
    // Frames still run at time scale 0 but no game time passes, so the value stays at 1 while
    // calculate keeps the glide pending.
    engine.time().SetTimeScale(0.0f);
    bar->SetValue(0.2f);
    for (int i = 0; i < 30; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bar->value, 1.0f);
    EXPECT_TRUE(bar->calculate);
    // The glide resumes without a second SetValue.
    engine.time().SetTimeScale(1.0f);
    Settle();
    EXPECT_NEAR(bar->value, 0.2f, 0.01f);
}

} // namespace
