#include "UiFixture.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

class GraphicTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas = &MakeCanvas("Canvas");
    }
    Canvas* canvas = nullptr;
};

TEST_F(GraphicTest, CrossFadeAlphaRunsOnScaledOrRealTime) {
    Image& scaled = MakeImage("scaled", canvas->sceneObject(), {0, 0}, {10, 10});
    Image& real = MakeImage("real", canvas->sceneObject(), {0, 0}, {10, 10});
    engine.time().SetTimeScale(0.0f);
    Frame(); // the fade's first step takes the delta of the frame it is asked in
    scaled.CrossFadeAlpha(0.0f, 1.0f, false);
    real.CrossFadeAlpha(0.0f, 1.0f, true);
    for (int i = 0; i < 29; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(scaled.GetAlpha(), 1.0f); // paused with the game
    EXPECT_NEAR(real.GetAlpha(), 0.5f, 1e-4f);
    EXPECT_TRUE(scaled.crossFading());

    engine.time().SetTimeScale(0.5f); // slow motion: half speed for the scaled one
    for (int i = 0; i < 30; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_NEAR(scaled.GetAlpha(), 0.75f, 1e-4f);
    EXPECT_TRUE(scaled.crossFading());
    EXPECT_NEAR(real.GetAlpha(), 0.0f, 1e-5f);
    Frame(1.0f / 60.0f);
    EXPECT_FALSE(real.crossFading());
    // The colour field is left alone; the renderer's alpha carries the fade.
    EXPECT_FLOAT_EQ(real.color.a, 1.0f);
    EXPECT_FLOAT_EQ(real.EffectiveAlpha(), 0.0f);

    // A new fade replaces the running one, starting from where it stands.
    scaled.CrossFadeAlpha(1.0f, 0.25f, true);
    for (int i = 0; i < 20; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(scaled.GetAlpha(), 1.0f);
}

TEST_F(GraphicTest, CrossFadeColorChangesOnlyWhatItIsAskedTo) {
    Image& image = MakeImage("image", canvas->sceneObject(), {0, 0}, {10, 10}, {0.5f, 1, 1, 1});
    Frame();
    image.CrossFadeColor({0, 0, 0, 0}, 0.5f, true, false, true);
    for (int i = 0; i < 30; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(image.rendererColor().r, 0.0f);
    EXPECT_FLOAT_EQ(image.GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(image.DrawColor(1.0f).r, 0.0f);
    image.CrossFadeColor({1, 1, 1, 0.25f}, 0.0f, true, true, false); // no duration: at once
    EXPECT_FLOAT_EQ(image.GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(image.rendererColor().r, 0.0f);
}

TEST_F(GraphicTest, AnInactiveGraphicTakesTheEndOfAFadeAtOnce) {
    Image& image = MakeImage("image", canvas->sceneObject(), {0, 0}, {10, 10});
    image.sceneObject().SetActive(false);
    image.CrossFadeAlpha(0.2f, 5.0f, false);
    EXPECT_FLOAT_EQ(image.GetAlpha(), 0.2f);
    EXPECT_FALSE(image.crossFading());
}

TEST_F(GraphicTest, GroupAlphaMultipliesDownTheTreeUnlessAGroupIgnoresItsParents) {
    SceneObject& outer = engine.CreateObject("outer", &canvas->sceneObject());
    outer.AddComponent<CanvasGroup>()->alpha = 0.5f;
    SceneObject& inner = engine.CreateObject("inner", &outer);
    auto* innerGroup = inner.AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    Image& image = MakeImage("image", inner, {0, 0}, {10, 10}, {1, 1, 1, 0.8f});
    image.SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(image.EffectiveAlpha(), 0.8f * 0.5f * 0.25f);
    innerGroup->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(image.EffectiveAlpha(), 0.8f * 0.5f * 0.5f);
    innerGroup->SetEnabled(false); // a switched-off group changes nothing
    EXPECT_FLOAT_EQ(image.EffectiveAlpha(), 0.8f * 0.5f * 0.5f);
}

} // namespace
} // namespace eng::uitest
