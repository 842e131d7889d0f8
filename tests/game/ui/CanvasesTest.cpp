/*
 * Checks fading panels, the covered scene change and the canvas hub in an engine stepped by hand,
 * so the frame deltas are known and the expected values can be worked out on paper. A typical test
 * builds a panel of images, hands its root to the fader with two alphas and a final active state,
 * runs frames, then reads the alphas and the root's state. The fader and the transition overlay
 * are reached through their static instance() and run on the fixture's engine. GoogleTest makes a
 * new fixture, and so a new engine, for each test.
 */
#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/ui/Image.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "game/ui/UIFader.h"

namespace {

class CanvasesTest : public ::testing::Test {
protected:
    // The current preferences are a borrowed pointer to the member below, so TearDown has to clear
    // it before the fixture and its prefs are destroyed.
    void SetUp() override { eng::Prefs::SetCurrent(&prefs); }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    /// A panel root with `n` images below it.
    eng::SceneObject& Panel(const std::string& name, int n, std::vector<eng::Image*>* images = nullptr) {
        eng::SceneObject& root = engine.CreateObject(name);
        // The images are direct children of the root, named image0, image1 and so on. The list
        // only borrows the pointers; the components belong to the engine's objects.
        for (int i = 0; i < n; ++i) {
            auto* image = engine.CreateObject("image" + std::to_string(i), &root).AddComponent<eng::Image>();
            if (images) images->push_back(image);
        }
        return root;
    }
    // `activate` is the state the root is left in when the fade ends and is independent of the
    // alphas: a fade to 1 may end inactive and a fade to 0 may end active.
    static FadeSettings Settings(eng::SceneObject& root, float from, float to, float time, bool activate) {
        FadeSettings s;
        s.fadeGroupRoot = &root;
        s.startAlpha = from;
        s.endAlpha = to;
        s.fadeTime = time;
        s.activateRoot = activate;
        return s;
    }

    // Members are built in this order and destroyed in reverse: the engine must exist before
    // UIFader::instance() is asked for the fader, and the preferences outlive the engine.
    eng::Prefs prefs;
    eng::Engine engine;
    UIFader& fader = *UIFader::instance();
};

TEST_F(CanvasesTest, FadeFollowsScaledTimeFrameByFrame) {
    std::vector<eng::Image*> images;
    eng::SceneObject& root = Panel("panel", 2, &images);
    engine.RunFrame(0.05f); // the frame delta the fade's first step reads
    std::vector<float> seen;
    fader.Fade(Settings(root, 0, 1, 0.2f, false)); // a fade in that ends inactive
    // Fade makes its first step inside the call, so this sample is already 0.05 / 0.2 = 0.25
    // although no further frame has run.
    seen.push_back(images[0]->GetAlpha());
    for (int i = 0; i < 4; ++i) {
        engine.RunFrame(0.05f);
        seen.push_back(images[0]->GetAlpha());
    }
    ASSERT_EQ(seen.size(), 5u);
    // The first four samples are 0.25, 0.5, 0.75 and 1. The fifth comes from the frame that
    // switches the root off, so it is left out of the comparison.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[size_t(i)], 0.25f * float(i + 1), 1e-4f) << i;
    // t reached 1 in the fourth step; the root's state changes at the start of the next.
    EXPECT_FALSE(root.activeSelf());
    EXPECT_FLOAT_EQ(images[1]->GetAlpha(), 1.0f);
}

TEST_F(CanvasesTest, FadesPauseAtTimeScaleZeroAndTheLaterOfTwoOppositeFadesDecides) {
    std::vector<eng::Image*> images;
    eng::SceneObject& root = Panel("panel", 1, &images);
    engine.time().SetTimeScale(0.0f);
    fader.Fade(Settings(root, 1, 0, 0.3f, false));
    // 30 frames of 0.05 s make 1.5 s of real time, five times the fade's length, yet the scaled
    // delta is zero and nothing moves.
    for (int i = 0; i < 30; ++i) engine.RunFrame(0.05f);
    EXPECT_FLOAT_EQ(images[0]->GetAlpha(), 1.0f);
    EXPECT_TRUE(root.activeSelf());
    // The paused fade must be dropped here, or it would resume once the time scale is back at 1
    // and mix with the two fades below.
    fader.StopFade();

    engine.time().SetTimeScale(1.0f);
    fader.Fade(Settings(root, 1, 0, 0.2f, false)); // would end first
    fader.Fade(Settings(root, 0, 1, 0.4f, true));  // ends last and decides
    // One second covers both fades. The first is due to end after 0.2 s and asks for an inactive
    // root, the second after 0.4 s and asks for an active one, so the second has the last word.
    for (int i = 0; i < 20; ++i) engine.RunFrame(0.05f);
    EXPECT_FLOAT_EQ(images[0]->GetAlpha(), 1.0f);
    EXPECT_TRUE(root.activeSelf());

    // A panel shown again while its slow fade-out still runs stays shown when that fade would have ended.
    fader.Fade(Settings(root, 1, 0, 0.6f, false));
    engine.RunFrame(0.05f);
    fader.Fade(Settings(root, 0, 1, 0.2f, true));
    // Again one second, well past the 0.6 s at which the older fade would have switched the root
    // off.
    for (int i = 0; i < 20; ++i) engine.RunFrame(0.05f);
    EXPECT_FLOAT_EQ(images[0]->GetAlpha(), 1.0f);
    EXPECT_TRUE(root.activeSelf());
}

TEST_F(CanvasesTest, ExceptionsDisabledFadingAndStopKeepTheirState) {
    std::vector<eng::Image*> images;
    eng::SceneObject& root = Panel("panel", 2, &images);
    // The root stays active after this fade to 0, so the same panel can be used for the steps that
    // follow.
    FadeSettings s = Settings(root, 1, 0, 0.1f, true);
    s.fadeExceptions = {images[1]};
    fader.Fade(s);
    for (int i = 0; i < 5; ++i) engine.RunFrame(0.05f);
    EXPECT_FLOAT_EQ(images[0]->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(images[1]->GetAlpha(), 1.0f);

    fader.Fade(Settings(root, 0, 1, 1.0f, true));
    engine.RunFrame(0.05f);
    const float midway = images[0]->GetAlpha();
    // StopFade freezes the alpha where it is; it neither jumps to the end value nor goes back to
    // the start.
    fader.StopFade();
    for (int i = 0; i < 5; ++i) engine.RunFrame(0.05f);
    EXPECT_FLOAT_EQ(images[0]->GetAlpha(), midway);

    fader.canFade = false;
    fader.Fade(Settings(root, 1, 0, 0.1f, false));
    // 0.25 s would be enough for the 0.1 s fade to switch the root off, so a root that is still
    // active shows that the call was ignored.
    for (int i = 0; i < 5; ++i) engine.RunFrame(0.05f);
    EXPECT_TRUE(root.activeSelf());
    fader.canFade = true;

    FadeSettings none; // a missing root ends at once
    fader.Fade(none);
}

TEST_F(CanvasesTest, TransitionCoversWaitsAndLoadsOnItsOwnObject) {
    std::vector<std::string> loads;
    // This loader stands in for real scene loading: it only records the name and reports success,
    // so the test can see when a load happens and how often.
    engine.SetSceneLoader([&](eng::Engine& e, const std::string& name) {
        e.SetActiveSceneName(name);
        loads.push_back(name);
        return true;
    });
    engine.CreateObject("old-scene-object");
    SceneTransitionCanvas::LoadScene("Parkour_1");
    SceneTransitionCanvas* overlay = SceneTransitionCanvas::instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->transitionEnabled);
    EXPECT_TRUE(overlay->sceneObject().survivesSceneLoads());
    UIFader::instance()->StopFade(); // does not cancel the load
    // 29 frames are about 0.48 s and must not load yet; three more reach about 0.53 s, by which
    // time exactly one load has happened. The wait is therefore about half a second.
    for (int i = 0; i < 29; ++i) engine.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(loads.empty());
    for (int i = 0; i < 3; ++i) engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(loads, (std::vector<std::string>{"Parkour_1"}));
    EXPECT_EQ(SceneTransitionCanvas::instance(), overlay); // it survived the load
    overlay->DisableTransition();
    EXPECT_FALSE(overlay->transitionEnabled);
}

TEST_F(CanvasesTest, StuntIconsAndThePanelGate) {
    eng::SceneObject& hub = engine.CreateObjectUnderConstruction("canvas");
    auto* manager = hub.AddComponent<CanvasManager>();
    // The icons are filled in while the object is still under construction. The key is there twice
    // on purpose: the first entry wins, and an unknown key gives an empty string.
    manager->stuntIcons = {{"stunt_flip_0", "icon-a"}, {"stunt_flip_0", "icon-b"}};
    engine.FinishConstruction(hub);
    EXPECT_EQ(CanvasManager::instance.Get(), manager);
    EXPECT_EQ(manager->GetStuntIcon("stunt_flip_0"), "icon-a");
    EXPECT_EQ(manager->GetStuntIcon("stunt_none"), "");

    eng::SceneObject& skinRoot = Panel("skin", 1);
    skinRoot.SetActive(false);
    manager->skinCanvasManager = skinRoot.AddComponent<SkinCanvasManager>();
    auto* gc = engine.CreateObject("gc").AddComponent<GameControllerBase>();
    gc->SetGameState(GameState::gameplay);
    manager->ActivateSkinCanvasManager(true); // the run has started: nothing opens
    EXPECT_FALSE(skinRoot.activeSelf());
    gc->SetGameState(GameState::before_start);
    // Opening takes effect within the call, since the root is checked without running a frame;
    // closing below is given half a second of frames first.
    manager->ActivateSkinCanvasManager(true);
    EXPECT_TRUE(skinRoot.activeSelf());
    gc->SetGameState(GameState::gameplay);
    manager->ActivateSkinCanvasManager(false); // closing is always allowed
    for (int i = 0; i < 10; ++i) engine.RunFrame(0.05f);
    EXPECT_FALSE(skinRoot.activeSelf());
}

} // namespace
